-- Loads the installed plug-in into a new Ardour session, as a user adds an instrument to a MIDI
-- track, on Ardour's dummy audio backend (no sound device needed).
-- Run: rm -rf /tmp/zeph-ardour && xvfb-run -a ardour7-lua tools/hostchecks/ardour-load.lua
AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:set_sample_rate (48000)
AudioEngine:start (false)
local s = create_session ("/tmp/zeph-ardour", "zeph-ardour", 48000)
assert (s, "no session")
local tracks = s:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
  ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), true, ARDOUR.PluginInfo (), nil, nil, 1, "Synth",
  ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
local p = ARDOUR.LuaAPI.new_plugin (s, "Zeph V", ARDOUR.PluginType.VST3, "")
assert (not p:isnil (), "Zeph V not found: rescan with ardour-vst3-scanner")
tracks:front ():add_processor_by_index (p, 0, nil, true)
print ("plugin added:", p:display_name ())
print ("parameters:", p:to_insert ():plugin (0):parameter_count ())
s:save_state ("")
close_session ()
