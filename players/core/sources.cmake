# The player core both programs compile in.
set(PLAYER_CORE_SOURCES
)
