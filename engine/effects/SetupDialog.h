#ifndef QUENDRAL_SETUPDIALOG_H
#define QUENDRAL_SETUPDIALOG_H

// The set-up dialog that a host's CEffectRender::SetupDlg may offer: its template number,
// control ids and texts. Nothing in the engine shows it, and this platform keeps no dialog
// resources, so a host builds the dialog from these values itself.
namespace Quendral
{
namespace Kernal
{
namespace SetupDialog
{
enum EId
{
    Template = 101,
    Ok = 1,
    Cancel = 2,
    DeviceList = 1000,
    Autodetect = 1002,
    Fullscreen = 1003,
    VerticalSync = 1004,
    NoSound = 1006
};

// Size in dialog units.
const int Width = 247;
const int Height = 104;
const int FontPoints = 8;
const char* const FontFace = "Verdana";
const char* const Caption = "Quendral-Engine";
const char* const GroupText = "Settings";
const char* const DeviceLabel = "Device:";
const char* const AutodetectText = "Autodetect";
const char* const FullscreenText = "Fullscreen";
const char* const VerticalSyncText = "Vertical Sync";
const char* const NoSoundText = "No Sound";
const char* const OkText = "OK";
const char* const CancelText = "Cancel";
}
}
}

#endif
