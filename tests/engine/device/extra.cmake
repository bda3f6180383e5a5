# Until the Direct3D and D3DX layers define every entry point the device classes call, the
# programs that link the engine accept undefined references inside shared libraries; the
# tests that need those layers find out at run time and skip.
foreach(program QuendralEngineTests QuendralSylvarinTests PlayersTests)
    if(TARGET ${program})
        target_link_options(${program} PRIVATE LINKER:--allow-shlib-undefined)
    endif()
endforeach()
