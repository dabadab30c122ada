-- One headless Ardour session around the plug-in: a MIDI track playing it, two seconds of play,
-- a save, a WAV export of those two seconds, and the session closed, on Ardour's dummy audio
-- backend. Run many times to look for faults at exit (the session folder comes from the
-- environment; the plug-in is found through a VST 3 cache made by ardour-vst3-scanner):
--   HOME=<private home with .vst3/zeph_vst3.vst3> ARDOUR_EXPORT_SESSION=/tmp/zeph-export \
--     xvfb-run -a ardour7-lua tools/hostchecks/ardour-export.lua
-- With ARDOUR_EXPORT_PLUGIN=none the track has no plug-in: the same session without ours.
local dir = os.getenv ("ARDOUR_EXPORT_SESSION") or "/tmp/zeph-export"
AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:set_sample_rate (48000)
AudioEngine:start (false)
local s = create_session (dir, "zeph-export", 48000)
assert (s, "no session")
local tracks = s:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
  ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), true, ARDOUR.PluginInfo (), nil, nil, 1, "Synth",
  ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
if os.getenv ("ARDOUR_EXPORT_PLUGIN") ~= "none" then
  local p = ARDOUR.LuaAPI.new_plugin (s, "Zeph V", ARDOUR.PluginType.VST3, "")
  assert (not p:isnil (), "Zeph V not found: rescan with ardour-vst3-scanner")
  tracks:front ():add_processor_by_index (p, 0, nil, true)
  print ("plugin added:", p:display_name ())
end
s:request_transport_speed (1.0, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (2000000)
s:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (300000)
s:save_state ("")
local e = s:simple_export ()
e:set_folder (dir)
e:set_name ("take")
e:set_range (0, 96000)
-- Ardour's "WAV @ session-rate" export preset
assert (e:set_preset ("75969a1c-3133-4694-864b-a1fa50e43348"), "no export preset")
print ("export:", e:run_export ())
close_session ()
print ("closed")
