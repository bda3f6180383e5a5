// Tracker modules through libopenmpt, rendered as float stereo at the output rate.
#include "bass_channel.h"

#include <libopenmpt/libopenmpt.h>

namespace
{
// Owns one openmpt_module from construction to destruction. Every method here, and
// SetModulePosition, reaches libopenmpt through m_Module.
class ModuleChannel : public Bass::Channel
{
public:
    explicit ModuleChannel(openmpt_module* module) : m_Module(module)
    {
        m_IsStream = false;
    }
    ~ModuleChannel() override
    {
        openmpt_module_destroy(m_Module);
    }

    int Produce(void* buffer, int bytes) override
    {
        // Only whole frames are requested. A tail of bytes smaller than m_FrameBytes is left
        // unwritten and not counted in the return value.
        const int frames = bytes / m_FrameBytes;
        size_t n = openmpt_module_read_interleaved_float_stereo(m_Module, AudioMixer::OutputRate(), frames,
                                                               static_cast<float*>(buffer));
        if (n == 0)
        {
            // The end of a module that does not loop stops the channel.
            m_Playing = false;
            m_Ended = true;
            return -1;
        }
        // Reports the bytes actually rendered, which can be fewer than asked for near the end of a
        // module.
        return static_cast<int>(n) * m_FrameBytes;
    }

    void Rewind() override
    {
        openmpt_module_set_position_seconds(m_Module, 0.0);
        // Rewind clears the same state as SetModulePosition does after a seek, so both ways of
        // moving the position leave the voice alike.
        ClearPending();
        m_Ended = false;
    }

    void ApplyFlags(DWORD flags) override
    {
        m_Flags = flags;
        // libopenmpt repeats forever at a repeat count of -1 and plays once at 0.
        openmpt_module_set_repeat_count(m_Module, (flags & BASS_MUSIC_LOOP) ? -1 : 0);
        const bool ramp = (flags & (BASS_MUSIC_RAMP | BASS_MUSIC_RAMPS)) != 0;
        // Either ramp flag turns ramping on at libopenmpt's default strength, -1; 0 turns ramping
        // off.
        openmpt_module_set_render_param(m_Module, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH, ramp ? -1 : 0);
    }

    openmpt_module* m_Module;
};
}

namespace Bass
{
Channel* CreateModule(const void* data, size_t size, DWORD flags)
{
    if (!data || size == 0)
        return nullptr;
    // Logging is silenced and errors are ignored, so unreadable data only yields a null module.
    openmpt_module* module = openmpt_module_create_from_memory2(data, size, openmpt_log_func_silent, nullptr,
                                                                openmpt_error_func_ignore, nullptr, nullptr, nullptr,
                                                                nullptr);
    if (!module)
        return nullptr;
    ModuleChannel* channel = new ModuleChannel(module);
    // On failure, the delete runs the destructor, which also destroys the module.
    if (!channel->SetFormat(AUDIO_F32SYS, AudioMixer::kOutputChannels, AudioMixer::OutputRate()))
    {
        delete channel;
        return nullptr;
    }
    // Flags are applied last, once the format is known to be accepted.
    channel->ApplyFlags(flags);
    return channel;
}

void SetModulePosition(Channel* channel, int order, int row, double seconds)
{
    // The cast is unchecked, so the channel has to come from CreateModule and never from
    // CreateStream.
    ModuleChannel* module = static_cast<ModuleChannel*>(channel);
    if (order < 0)
        openmpt_module_set_position_seconds(module->m_Module, seconds);
    else
        openmpt_module_set_position_order_row(module->m_Module, order, row);
    module->ClearPending();
    // Clearing m_Ended lets a module that ran out play again from the new position.
    module->m_Ended = false;
}
}
