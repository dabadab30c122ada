#pragma once

// The plug-in and a stand-alone host application of the maker's kind (one that runs the plug-in
// without a DAW) speak through these two interfaces. The host asks the edit controller for
// IStandaloneHost through queryInterface, gives it its listener, and announces itself; the
// controller asks the host through the listener. Every call belongs to the host's UI thread (the
// controller's message thread).

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ftypes.h>

#include <cstdint>

namespace Kestova::WrapperLib {

// What the controller asks of the host (`kind`, `data`):
//   kStandaloneOpenAudioSettings  null: open the audio and MIDI settings
//   kStandaloneMidiDevice         const char* (UTF-8): the MIDI input device the controller uses
//                                 (on registration), or the hardware controller chosen in the
//                                 plug-in (a choice the host's own MIDI input report did not make)
//   kStandalonePlayMidi           const StandaloneMidiMessage*: play one MIDI message
enum StandaloneHostRequest : Steinberg::int32
{
    kStandaloneOpenAudioSettings = 0,
    kStandaloneMidiDevice = 1,
    kStandalonePlayMidi = 2,
};

struct StandaloneMidiMessage
{
    std::int64_t size = 0;
    const std::uint8_t* bytes = nullptr;
};

class IStandaloneHostListener
{
public:
    virtual void PLUGIN_API onStandaloneHostRequest(Steinberg::int32 kind, const void* data) = 0;

protected:
    ~IStandaloneHostListener() = default;
};

// What the host tells the controller (`kind`, `text`):
//   kStandaloneHostMidiInput  the host's MIDI input device (UTF-8 name, at most 255 bytes, no
//                             control characters): the controller picks the hardware controller
//                             that owns it and its "MIDI Controller" parameter shows that one
//   kStandaloneHostAnnounce   the host runs (text ignored): the controller opens what only a
//                             stand-alone host offers
//   kStandaloneHostClosing    the host starts to close (text ignored), before its shutdown keeps
//                             the message thread: the console answers every command from then on
//                             at once that it is closing; any thread, between the announce
//                             and setStandaloneHost(nullptr)
enum StandaloneHostEvent : Steinberg::int32
{
    kStandaloneHostMidiInput = 0,
    kStandaloneHostAnnounce = 1,
    kStandaloneHostClosing = 2,
};

class IStandaloneHost : public Steinberg::FUnknown
{
public:
    // The host's listener (null: the host goes away; it must say so before it unloads the
    // plug-in). When the controller knows its MIDI input device, the listener hears it at once.
    virtual Steinberg::tresult PLUGIN_API setStandaloneHost(IStandaloneHostListener* host) = 0;
    // kResultOk for the events above, kResultFalse for another kind or a missing text.
    virtual Steinberg::tresult PLUGIN_API onStandaloneHostEvent(Steinberg::int32 kind, const char* text) = 0;

    static const Steinberg::FUID iid;
};

DECLARE_CLASS_IID(IStandaloneHost, 0x4B737476, 0x5374616E, 0x64416C6F, 0x6E654831)

} // namespace Kestova::WrapperLib
