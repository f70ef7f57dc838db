/*
 * Holds the table of the sampler's parameters and converts a value between the parameter's own
 * range, the 0 to 1 position of a control and display text. Rows are written with the chained
 * calls of P and copied into an index by id; neither changes after that, so lookups take no lock.
 * The functions that take an id find the row and hand over to the overloads that take a row, which
 * branch on its mapping type. The two conversions mirror each other case by case, so a change to a
 * mapping belongs in both switches.
 */
#include "sampler/engine/parameters/QLSamplerValueMappings.h"

#include "sampler/engine/parameters/QLSamplerGainCurve.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>
#include <map>
#include <string_view>

namespace
{
/** Writes one row: every field starts at the table's convention (0 to 1, continuous, default 0,
    skew 1, flags 0, linear, no unit) and the calls state what differs. */
struct P
{
    // Only range and skew are set here; step count, default, mapping type, flags and unit keep
    // what SamplerParameterInfo starts with. The id becomes the key of the index and so has to be
    // unique in the table.
    P (const char* id, const char* name)
    {
        row.id = id;
        row.displayName = name;
        row.minimum = 0.0f;
        row.maximum = 1.0f;
        row.skew = 1.0f;
    }

    P& range (float low, float high)   { row.minimum = low; row.maximum = high; return *this; }
    // Counts positions including both ends: 0 to 2 with 3 steps stops at 0, 1 and 2, and -12 to 12
    // with 25 steps moves by 1. The linear conversion does not snap to these positions; the count
    // reaches a control through samplerParameterKnobInterval.
    P& steps (int count)               { row.numSteps = count; return *this; }
    // Given in the parameter's own range, not as a 0 to 1 position: the cutoff row's 20000 is in
    // Hz. The value is stored as it comes, and buildSamplerParameterIndex asserts that it lies
    // inside the range.
    P& def (float value)               { row.defaultValue = value; return *this; }
    // Selects the case in both conversions and the dB forms of the value text. A code without a
    // case ends in the default branch of the conversions, where the row's range is not applied.
    P& type (int code)                 { row.mappingType = code; return *this; }
    // A factor below 1 gives the low end of the range more of the control's travel. Of the
    // mappings in this table's conversions only the skewed one reads it, so the factor needs that
    // mapping type to have an effect there.
    P& skew (float factor)             { row.skew = factor; return *this; }
    P& unit (const char* text)         { row.unit = text; return *this; }
    // Sets its bit without touching the others, so it chains with a precision code in either
    // order. The conversions do not read it.
    P& centred()                       { row.flags |= QLSamplerMapping::centredFlag; return *this; }
    P& knob()                          { row.showValueOnKnob = true; return *this; }
    // A switch is the 0 to 1 range with two positions, which makes its knob interval 1.
    P& sw()                            { return steps (2); }
    // Precision codes of the value text, in bits 29-31 of the flags.
    P& t0()                            { row.flags |= 1 << 29; return *this; }
    // The codes are ORed in, so a row takes one of them at most: t0 and t1 together would give 3,
    // which is the code of t2.
    P& t1()                            { row.flags |= 2 << 29; return *this; }
    P& t2()                            { row.flags |= 3 << 29; return *this; }

    // Lets a chained expression stand directly as an array element: the row is copied out of the
    // temporary P, which ends with the table's initialisation.
    operator SamplerParameterInfo() const  { return row; }

    SamplerParameterInfo row;
};

// Writes the rows of one plug-in slot. Adjacent literals join, so the pair "a", "A" starts with
// the id plugina_on and the name PluginA On. The last row carries no comma because each use in the
// table supplies it.
#define PLUGIN_ROWS(lower, upper) \
    P ("plugin" lower "_on", "Plugin" upper " On").sw(), \
    P ("plugin" lower "_visibility", "Plugin" upper " Visibility").sw(), \
    P ("plugin" lower "_macro1", "Plugin" upper " Macro1"), \
    P ("plugin" lower "_macro2", "Plugin" upper " Macro2"), \
    P ("plugin" lower "_macro3", "Plugin" upper " Macro3"), \
    P ("plugin" lower "_macro4", "Plugin" upper " Macro4"), \
    P ("plugin" lower "_smoothing", "Plugin" upper " Smoothing").range (0, 40)

// Has to agree with the number of rows below. One row too many does not compile; one too few does
// compile and leaves a default row at the end, which getNumSamplerParameters would still count and
// the index would take in.
constexpr int qlNumSamplerParameters = 330;

// Has to stay above qlSamplerParameterIndexBuilt: objects at namespace scope in one source file
// are initialised from top to bottom, and the index copies these rows. The order here is the order
// getSamplerParameterTable exposes, while lookups by id do not depend on it. As an example of
// reading a row, stcomp_ratio runs from 1 to 20 in 20 positions, so it moves by 1, starts at 2 and
// is shown without decimals.
const std::array<SamplerParameterInfo, qlNumSamplerParameters> qlSamplerParameterRows {{
    // filterone_
    P ("filterone_on", "Filter One Switch").sw(),
    P ("filterone_style", "Filter One Style").range (0, 2).steps (3),
    P ("filterone_blend", "Filter One Blend").range (0, 2),
    P ("filterone_shelf", "Filter One Shelf").range (0, 2).steps (3),
    P ("filterone_cutoff", "Filter One Cutoff").range (20, 20000).def (20000).type (8).skew (0.3f).t0().unit ("Hz"),
    P ("filterone_resonance", "Filter One Resonance").range (0, 16).def (0.5f).t1().unit ("%"),
    P ("filterone_gain", "Filter One Gain").def (1).t1(),
    P ("filterone_drive", "Filter One Drive").range (-12, 20).t1().unit ("dB"),
    // compciter_
    P ("compciter_on", "Hyper-Citer Switch").sw(),
    P ("compciter_drive", "Hyper-Citer Drive").range (0, 60),
    P ("compciter_distortion", "Hyper-Citer Distortion").range (0, 100),
    P ("compciter_hp", "Hyper-Citer High Pass").range (800, 12000).def (5000).unit ("Hz"),
    // amplitude_
    P ("amplitude_on", "Chopper Power Switch").sw(),
    P ("amplitude_rate", "Chopper  Freq").range (0.03f, 120).def (3).type (3).unit ("Hz"),
    P ("amplitude_depth", "Chopper  Depth").range (0, 100).unit ("%"),
    P ("amplitude_shape", "Chopper Shape").range (0, 8).steps (9).t1(),
    P ("amplitude_smooth", "Chopper  Smoothing").range (0, 0.1f).type (1).unit ("s"),
    // crusher_
    P ("crusher_on", "Crusher Switch").sw(),
    P ("crusher_bits", "Crusher Bit Reduction").range (1, 16).def (4).type (3),
    P ("crusher_morph", "Crusher Morph").def (0.5f),
    P ("crusher_mode", "Crusher Mode").sw(),
    P ("crusher_dc", "Crusher DC").range (0.25f, 4).def (1).type (6),
    P ("crusher_aa", "Crusher Anti-Aliasing").def (0.5f),
    P ("crusher_samples", "Crusher SR Reduction").range (1, 250).def (1).type (3),
    P ("crusher_lfo", "Crusher LFO").sw(),
    P ("crusher_lforange", "Crusher LFO Depth").range (1, 250).def (20).type (3),
    P ("crusher_lforate", "Crusher LFO Rate").range (0.01f, 200).def (0.3f).type (3),
    P ("crusher_headroom", "Crusher Clipping").def (0.8f),
    P ("crusher_quantize", "Crusher Bit Reduction").def (0.5f),
    P ("crusher_rate", "Crusher Rate Reduction").def (0.65f),
    P ("crusher_filter", "Crusher Filter").def (0.9f),
    P ("crusher_output", "Crusher Output").def (0.5f),
    P ("crusher_amount", "Crusher Amount").range (0, 100).steps (101).def (21),
    P ("crusher_depth", "Crusher Bit Depth").range (4, 16).steps (13).def (10),
    P ("crusher_postfilter", "Crusher Post Filter").def (0.95f),
    // reverb_
    P ("reverb_on", "Reverb Switch").sw(),
    P ("reverb_size", "Reverb Size").def (0.5f),
    P ("reverb_damping", "Reverb Damping").def (0.5f),
    P ("reverb_width", "Reverb Width").def (1),
    P ("reverb_dry", "Reverb Dry Mix").def (0.4f),
    P ("reverb_wet", "Reverb Wet Mix").skew (0.33f),
    P ("reverb_freeze", "Reverb Freeze"),
    // altflanger_
    P ("altflanger_on", "Flanger Switch").sw(),
    P ("altflanger_delay", "Flanger Delay").range (1, 10).def (5),
    P ("altflanger_depth", "Flanger Depth").def (0.5f),
    P ("altflanger_fb", "Flanger Feedback").range (-1, 1),
    P ("altflanger_speed", "Flanger Speed").range (0.001f, 10).def (0.001f),
    P ("altflanger_mix", "Flanger Mix").type (6),
    P ("altflanger_offset", "Flanger Offset").range (0, 5),
    P ("altflanger_lfo", "Flanger LFO Waveform").sw(),
    // flanger_
    P ("flanger_on", "Flanger Switch").sw(),
    P ("flanger_delay", "Flanger Delay").range (0.1f, 10).def (0.5f).type (3).unit ("ms"),
    P ("flanger_depth", "Flanger Depth").range (0.1f, 10).def (2).type (3).unit ("ms"),
    P ("flanger_rate", "Flanger Rate").range (0.01f, 20).def (0.1f).type (3).unit ("Hz"),
    P ("flanger_fb", "Flanger Feedback").range (-0.99f, 0.99f).def (0.8f),
    P ("flanger_stereo", "Flanger Stereo Phase").range (0, 360).steps (9).def (90).unit ("deg"),
    P ("flanger_reset", "Flanger Reset").sw(),
    P ("flanger_amount", "Flanger Amount").range (0, 4).def (0.5f).type (6),
    P ("flanger_dryamount", "Flanger Dry Amount").range (0, 4).def (1).type (6),
    P ("flanger_levelin", "Flanger Level In").range (0.015625f, 64).def (1).type (6),
    P ("flanger_levelout", "Flanger Level Out").range (0.015625f, 64).def (1).type (6),
    P ("flanger_lfo", "Flanger LFO Switch").sw(),
    // vibrato_
    P ("vibrato_on", "Vibrato Switch").sw(),
    P ("vibrato_freq", "Vibrato Frequency").range (0, 14).def (2),
    P ("vibrato_depth", "Vibrato Depth").def (0.5f),
    // trans_
    P ("trans_on", "Transient Shaper Switch").sw(),
    P ("trans_mix", "Transient Shaper Mix").def (1),
    P ("trans_attack", "Transient Shaper Attack").range (1, 500).def (30).type (3),
    P ("trans_atboost", "Transient Attack Boost").range (-1, 1),
    P ("trans_thresh", "Transient Sustain Threshold").range (0.0009765625f, 1).def (1),
    P ("trans_release", "Transient Release Time").range (1, 5000).def (300),
    P ("trans_relboost", "Transient Release Boost").range (-1, 1),
    P ("trans_ahead", "Transient Lookahead").range (0, 100),
    P ("trans_hp", "Transient HP").range (20, 20000).def (100).type (3),
    P ("trans_lp", "Transient LP").range (20, 20000).def (5000).type (3),
    P ("trans_hpmode", "Transient HP Mode").range (0, 3).steps (4),
    P ("trans_lpmode", "Transient LP Mode").range (0, 3).steps (4),
    P ("trans_listen", "Transient Listen").sw(),
    // phaser_
    P ("phaser_on", "Phaser Switch").sw(),
    P ("phaser_rate", "Phaser Rate").range (0, 10).def (0.5f),
    P ("phaser_min", "Phaser Min Freq").range (40, 20000).def (440).type (8).skew (0.3f).t0().unit ("Hz"),
    P ("phaser_max", "Phaser Max Freq").range (40, 20000).def (1600).type (8).skew (0.3f).t0().unit ("Hz"),
    P ("phaser_feedback", "Phaser Feedback").range (-120, -1).def (-3),
    P ("phaser_wet", "Phaser Wet").range (-120, 12),
    // peq_
    P ("peq_on", "Parametric EQ Switch").sw(),
    P ("peq_hpgain", "Parametric EQ High Pass Gain").range (-12, 12).steps (25).centred().unit ("dB"),
    P ("peq_hpfreq", "Parametric EQ High Pass Freq").range (10, 22000).def (60).type (1).t0().unit ("Hz"),
    P ("peq_hpq", "Parametric EQ High Pass Q").range (0.1f, 8).def (1).t0(),
    P ("peq_hpon", "Parametric EQ High Pass On").sw(),
    P ("peq_lsgain", "Parametric EQ Low Shelf Gain").range (-12, 12).steps (25).centred().unit ("dB"),
    P ("peq_lsfreq", "Parametric EQ Low Shelf Freq").range (10, 22000).def (60).type (1).t0().unit ("Hz"),
    P ("peq_lsq", "Parametric EQ Low Shelf Q").range (0.1f, 8).def (1).t0(),
    P ("peq_lson", "Parametric EQ Low Shelf On").sw(),
    P ("peq_pgain", "Parametric EQ Peak Gain").range (-12, 12).steps (25).centred().unit ("dB"),
    P ("peq_pfreq", "Parametric EQ Peak Freq").range (10, 22000).def (60).type (1).t0().unit ("Hz"),
    P ("peq_pq", "Parametric EQ Peak Q").range (0.1f, 8).def (1).t0(),
    P ("peq_pon", "Parametric EQ Peak On").sw(),
    P ("peq_hsgain", "Parametric EQ High Shelf Gain").range (-12, 12).steps (25).centred().unit ("dB"),
    P ("peq_hsfreq", "Parametric EQ High Shelf Freq").range (10, 22000).def (60).type (1).t0().unit ("Hz"),
    P ("peq_hsq", "Parametric EQ High Shelf Q").range (0.1f, 8).def (1).t0(),
    P ("peq_hson", "Parametric EQ High Shelf On").sw(),
    P ("peq_lpgain", "Parametric EQ Low Pass Gain").range (-12, 12).steps (25).centred().unit ("dB"),
    P ("peq_lpfreq", "Parametric EQ Low Pass Freq").range (10, 22000).def (60).type (1).t0().unit ("Hz"),
    P ("peq_lpq", "Parametric EQ Low Pass Q").range (0.1f, 8).def (1).t0(),
    P ("peq_lpon", "Parametric EQ Low Pass On").sw(),
    // lhp_
    P ("lhp_on", "Low High Pass EQ Switch").sw(),
    P ("lhp_freqlow", "Low High Pass Low Freq").range (0, 22000).def (60).type (1).t0().unit ("Hz"),
    P ("lhp_freqhigh", "Low High Pass High Freq").range (0, 22000).def (60).type (1).t0().unit ("Hz"),
    // eq_
    P ("eq_on", "EQ Switch").sw(),
    P ("eq_levelin", "EQ Level In").range (0.015625f, 64).def (1).type (6).centred(),
    P ("eq_low", "EQ Low Amount").range (-24, 24).t2().centred().unit ("dB"),
    P ("eq_mid", "EQ Mid Amount").range (-24, 24).centred().unit ("dB"),
    P ("eq_high", "EQ High Amount").range (-24, 24).t2().centred().unit ("dB"),
    P ("eq_output", "EQ Output Amount").range (-24, 24).t0().centred().unit ("dB"),
    P ("eq_freqlow", "EQ Low Freq").range (0, 22000).def (200).type (1).t0().unit ("Hz"),
    P ("eq_freqhigh", "EQ Mid Freq").range (0, 22000).def (2000).type (1).t0().unit ("Hz"),
    // layer_
    P ("layer_on", "Layer On").sw(),
    P ("layer_output", "Output").range (0, 7).steps (8),
    P ("layer_solo", "Solo").sw(),
    P ("layer_midi", "Midi").range (0, 2).steps (3),
    P ("layer_retrigger", "Retrigger").range (0, 2).steps (3).type (9),
    P ("layer_joyx", "Joystick X").def (0.5f),
    P ("layer_joyy", "Joystick Y").def (0.5f),
    P ("layer_timeon", "Time Stretch On").sw(),
    P ("layer_tstretch", "Time Stretch").def (0.5f),
    P ("layer_tshift", "Time Pitch Shift").def (0.5f),
    P ("layer_tsstrscale", "Time Stretch Scaling").range (1, 20).def (1),
    P ("layer_spanon", "Surround Pan On").sw(),
    P ("layer_spanx", "Surround Pan X").def (1),
    P ("layer_spany", "Surround Pan Y").def (1),
    P ("layer_spantheta", "Surround Pan Angle").range (-3.1415927f, 3.1415927f).def (1),
    P ("layer_spanradius", "Surround Radius").def (1),
    P ("layer_masterfx", "FX Master Bypass").sw().def (1),
    P ("layer_scsnd1", "SideChain Send 1"),
    P ("layer_scsnd2", "SideChain Send 2"),
    P ("layer_scsnd3", "SideChain Send 3"),
    P ("layer_scsnd4", "SideChain Send 4"),
    P ("layer_scrcv1", "SideChain Receive 1"),
    P ("layer_scrcv2", "SideChain Receive 2"),
    P ("layer_scrcv3", "SideChain Receive 3"),
    P ("layer_scrcv4", "SideChain Receive 4"),
    P ("layer_hassound", "Has Sound").sw(),
    P ("layer_zoomsel", "Zoom to Selection").sw(),
    P ("layer_reverse", "Reverse").sw(),
    P ("layer_mute", "Mute").sw(),
    P ("layer_reltrigger", "Release Trigger").sw(),
    P ("layer_start", "Start offset"),
    P ("layer_rndstart", "Random Start Amount"),
    P ("layer_rndmute", "Random Ignore"),
    P ("layer_rndpan", "Random Pan Amount"),
    P ("layer_rnddir", "Random Direction").sw(),
    P ("layer_rndgain", "Random Gain Amount"),
    P ("layer_rndoctave", "Random Octave Amount"),
    P ("layer_rndsemi", "Random Semitones Amount"),
    P ("layer_rndcents", "Random Cents Amount"),
    P ("layer_gain", "Start Gain").range (0.015625f, 64).def (1).type (6).centred(),
    P ("layer_pausedelay", "Pause Delay").range (0, 5),
    P ("layer_delay", "Delay").range (0, 5),
    P ("layer_attack", "Attack").def (0.001f),
    P ("layer_hold", "Hold").range (0, 100),
    P ("layer_decay", "Decay").range (0, 100),
    P ("layer_sustain", "Sustain").range (0, 100).def (100),
    P ("layer_release", "Release").range (0, 10).def (0.1f),
    P ("layer_octavepitch", "Pitch Octaves").range (-4, 4).steps (9).centred().knob(),
    P ("layer_semipitch", "Pitch Semitones").range (-12, 12).steps (25).centred().knob(),
    P ("layer_centspitch", "Pitch Cents").range (-100, 100).steps (201).centred().knob(),
    P ("layer_pitchmod", "Pitch Modulation").range (-3600, 3600).steps (7201).centred().knob(),
    P ("layer_scrub", "Scrub").sw(),
    P ("layer_pitchbendup", "Pitch Bend Up Range").range (0, 48).steps (49).def (12).centred().knob(),
    P ("layer_pitchbenddown", "Pitch Bend Down Range").range (-48, 0).steps (49).def (-12).centred().knob(),
    P ("layer_pitchlag", "Pitch Bend Lag Range").range (0, 3000).steps (301).def (1000).unit ("ms").knob(),
    P ("layer_scrubfwd", "Scrub Fwd").range (0, 15).steps (16).def (7),
    P ("layer_scrubback", "Scrub Back").range (0, 15).steps (16).def (7),
    P ("layer_lownote", "Low Note").range (0, 127).steps (128),
    P ("layer_highnote", "High Note").range (0, 127).steps (128).def (127),
    P ("layer_rootnote", "Root Note").range (0, 127).steps (128).def (60),
    P ("layer_octaveratio", "Octave Ratio").range (0, 200).steps (201).def (100).t0().centred().knob(),
    P ("layer_fadeout", "Fade Out").range (0, 2),
    P ("layer_voices", "Voice Count").range (0, 63).steps (64).def (47),
    P ("layer_currentnote", "Current Note").range (0, 127).steps (128).t0(),
    P ("layer_startoffset", "Start"),
    P ("layer_stopoffset", "Stop").def (1),
    P ("layer_zoomstart", "Zoom Start"),
    P ("layer_zoomstop", "Zoom Stop").def (1),
    P ("layer_loopstart", "Loop Start"),
    P ("layer_loopstop", "Loop Stop").def (1),
    P ("layer_looptype", "Loop Type").range (0, 5).steps (6),
    P ("layer_hqmode", "HQ Mode").sw(),
    P ("layer_loopxfade", "Loop CrossFade").range (0, 2),
    P ("layer_rackctl_1", "Rack Control 1"),
    P ("layer_rackctl_2", "Rack Control 2"),
    P ("layer_rackctl_3", "Rack Control 3"),
    P ("layer_rackctl_4", "Rack Control 4"),
    P ("layer_rackctl_5", "Rack Control 5"),
    // record_
    P ("record_on", "Record On").sw(),
    // plug-in effects a to g
    PLUGIN_ROWS ("a", "A"),
    PLUGIN_ROWS ("b", "B"),
    PLUGIN_ROWS ("c", "C"),
    PLUGIN_ROWS ("d", "D"),
    PLUGIN_ROWS ("e", "E"),
    PLUGIN_ROWS ("f", "F"),
    PLUGIN_ROWS ("g", "G"),
    // field_
    P ("field_on", "StereoField Switch").sw(),
    P ("field_rotate", "StereoField Rotate").range (0, 200),
    P ("field_width", "StereoField Width").range (0, 200).def (100).centred(),
    P ("field_center", "StereoField Center").range (-100, 100).centred(),
    P ("field_leftright", "StereoField LeftRight").range (-100, 100).centred(),
    // stereo_
    P ("stereo_on", "Stereo On").sw(),
    P ("stereo_stphase", "Stereo Phase").range (0, 360).steps (91),
    P ("stereo_base", "Stereo Base").range (-1, 1),
    P ("stereo_sidelevel", "Stereo Side Level").range (0, 64).def (1).type (6),
    // stpanner_
    P ("stpanner_on", "StereoPanner Switch").sw(),
    P ("stpanner_volume", "StereoPanner Volume").range (-60, 12).t1().centred(),
    P ("stpanner_pan", "StereoPanner Pan").range (-100, 100).t1().centred(),
    P ("stpanner_panlaw", "StereoPanner PanLaw").range (-6, 6),
    // masterfade_
    P ("masterfade_on", "Master Fader On Switch").sw(),
    P ("masterfade_vol", "Master Fader Volume").def (0.740818f).type (10).t1().centred(),
    P ("masterfade_pan", "Master Fader Pan").range (-100, 100).t1().centred(),
    P ("masterfade_panlaw", "Master Fader PanLaw").range (-6, 6),
    // mono_
    P ("mono_on", "Monoizer Switch").sw(),
    P ("mono_pan", "Monoizer Pan").def (0.5f),
    P ("mono_balance", "Monoizer Balance").range (0, 0.5f),
    // csaturator_
    P ("csaturator_on", "Saturator Switch").sw(),
    // modulation switches
    P ("ampenv_on", "Amplitude Envelope Switch").sw().def (1),
    P ("pitchenv_on", "Pitch Envelope Switch").sw().def (1),
    P ("tsepitch_on", "Timed Pitch Envelope Switch").sw(),
    P ("tselpf_on", "Timed LPF Envelope Switch").sw(),
    P ("tsehpf_on", "Timed HPF Envelope Switch").sw(),
    P ("tseamp_on", "Timed Amp Envelope Switch").sw(),
    P ("tsedoppler_on", "Timed Doppler Envelope Switch").sw(),
    P ("tsedirection_on", "Timed Direction Envelope Switch").sw(),
    P ("tsetimelinea_on", "Timeline A Envelope Switch").sw(),
    P ("tsetimelineb_on", "Timeline B Envelope Switch").sw(),
    P ("tsepan_on", "Timed Pan Envelope Switch").sw(),
    P ("timedenvone_on", "Timed Envelope One Switch").sw(),
    P ("timedenvtwo_on", "Timed Envelope Two Switch").sw(),
    P ("envone_on", "Envelope One Switch").sw().def (1),
    P ("envtwo_on", "Envelope Two Switch").sw().def (1),
    P ("lfoone_on", "LFO One Switch").sw().def (1),
    P ("lfotwo_on", "LFO Two Switch").sw().def (1),
    P ("lfoone_retrigger", "LFO One Retrigger").sw().def (1),
    P ("lfotwo_retrigger", "LFO Two Retrigger").sw().def (1),
    // be_
    P ("be_on", "Bass Enhancer Switch").sw(),
    P ("be_freq", "Bass Enhancer Freq").range (10, 250).def (100),
    P ("be_floor", "Bass Enhancer Floor").range (10, 250).def (100),
    P ("be_flooractive", "Bass Enhancer Floor Active").sw(),
    P ("be_listen", "Bass Enhancer Listen").sw(),
    P ("be_blend", "Bass Enhancer Blend").range (-10, 10).steps (11),
    P ("be_drive", "Bass Enhancer Drive").range (0.1f, 10).def (3.6f),
    P ("be_amount", "Bass Enhancer amount").range (0.1f, 64).def (3.5f),
    P ("be_out", "Bass Enhancer out").range (0.015625f, 64).def (1).type (6).centred(),
    // saturator_
    P ("saturator_on", "Saturator Switch").sw(),
    P ("saturator_amount", "Saturator Amount").range (0.1f, 100).def (1),
    // ringmod_
    P ("ringmod_on", "Ringmod Switch").sw(),
    P ("ringmod_depth", "Ringmod Depth").range (0, 2).def (2),
    P ("ringmod_freq", "Ringmod Frequency").range (1, 1000).def (2).type (1).unit ("Hz"),
    // pitch_
    P ("pitch_on", "Pitchshift Switch").sw(),
    P ("pitch_pitch", "Pitchshift Amount").range (-4800, 4800).steps (9601).t0().centred(),
    P ("pitch_dry", "Pitchshift Dry").range (-120, 6).def (-120),
    P ("pitch_overlap", "Pitchshift Overlap").range (0.05f, 50).def (20),
    P ("pitch_wet", "Pitchshift Wet").range (-120, 6),
    P ("pitch_window", "Pitchshift Window").range (0, 200).steps (201).def (50),
    // freqpitch_
    P ("freqpitch_on", "Freq Pitchshift Switch").sw(),
    P ("freqpitch_pitch", "Freq Pitchshift Amount").range (0.1f, 2).def (1).type (1),
    P ("freqpitch_mix", "Freq Pitchshift Mix").def (1),
    // simpshift_
    P ("simpshift_on", "Simple Freqshift Switch").sw(),
    P ("simpshift_pitch", "Simple Freqshift Amount").range (0.1f, 10).def (1).type (1),
    // pp_
    P ("pp_on", "Shuffler Ping Pong Switch").sw(),
    P ("pp_freq", "Shuffler Ping Pong Freq").range (0, 20).def (0.25f).t2(),
    P ("pp_width", "Shuffler Ping Pong Stereo Width").range (0, 100).steps (101).def (75).t0(),
    // ppdelay_
    P ("ppdelay_on", "Ping Pong Delay Switch").sw(),
    P ("ppdelay_delay", "Ping Pong Delay").range (1, 13000).def (250).t2(),
    // stcomp_
    P ("stcomp_on", "Stereo Compressor Switch").sw(),
    P ("stcomp_attack", "Stereo Compressor Attack").range (0.01f, 2000).def (20).type (3).t1(),
    P ("stcomp_release", "Stereo Compressor Release").range (0.01f, 2000).def (250).type (3).t1(),
    P ("stcomp_threshold", "Stereo Compressor Threshold").range (0.000976563f, 1).def (0.125f).type (6).t1(),
    P ("stcomp_ratio", "Stereo Compressor Ratio").range (1, 20).steps (20).def (2).t0(),
    P ("stcomp_knee", "Stereo Compressor Knee").range (1, 8).def (2.828427f).type (6).t1(),
    P ("stcomp_makeup", "Stereo Compressor Makeup").range (1, 64).def (1).type (6),
    P ("stcomp_detection", "Stereo Compressor Detection Mode").steps (1).def (1),
    P ("stcomp_link", "Stereo Compressor Link").steps (1).def (1),
    // grain_
    P ("grain_on", "Grain Switch").sw(),
    // limiter_
    P ("limiter_on", "Limiter Switch").sw(),
    P ("limiter_in", "Limiter In").def (1).type (6).centred(),
    P ("limiter_out", "Limiter Out").def (1).type (6).centred(),
    P ("limiter_limit", "Limiter Threshold").def (0.0625f).type (6).t1(),
    P ("limiter_attack", "Limiter Attack").range (0.1f, 10).def (5).t1().unit ("ms"),
    P ("limiter_release", "Limiter Release").range (1, 1000).def (50).t1().unit ("ms"),
}};

#undef PLUGIN_ROWS

/** The index by id. It is searched with a view of the caller's UTF-8 text, so that no lookup
    builds a std::string (an id longer than the short-string buffer would allocate on the audio
    thread). */
using SamplerParameterIndex = std::map<std::string, SamplerParameterInfo, std::less<>>;

// Copies every row, so a row found by id is a different object from the one in the table, with the
// same content. A repeated id is not reported: the later row replaces the earlier one and the map
// ends up smaller than the table.
SamplerParameterIndex buildSamplerParameterIndex()
{
    SamplerParameterIndex index;
    for (const auto& row : qlSamplerParameterRows)
    {
        // A default outside the range is a fault of the table; the row stays as written.
        jassert (row.maximum >= row.defaultValue);
        jassert (row.defaultValue >= row.minimum);
        index[row.id] = row;
    }
    return index;
}

// The first caller builds the map, and other threads arriving meanwhile wait for it. From then on
// it is const and its entries keep their addresses, which is what allows findSamplerParameterInfo
// to hand out references.
const SamplerParameterIndex& samplerParameterIndex()
{
    static const SamplerParameterIndex index = buildSamplerParameterIndex();
    return index;
}

// Builds the index during static initialisation, before any thread can look an id up.
[[maybe_unused]] const bool qlSamplerParameterIndexBuilt = buildSamplerParameterMap();

// Stands for an id that is not in the table. Both conversions recognise it by its empty id and
// then apply no mapping.
const SamplerParameterInfo qlEmptySamplerParameterRow {};

/** Decibels to linear gain over -60..+60 dB, for the to-0..1 direction of type 5. */
const std::array<float, 2048>& decibelGainTable()
{
    // Dividing by 2046 puts -60 dB at entry 0, 0 dB at 1023 and +60 dB at 2046. Entry 2047 lies
    // one step beyond the range and is there so that interpolation at the very top can still read
    // a right-hand neighbour.
    static const std::array<float, 2048> table = []
    {
        std::array<float, 2048> t {};
        for (int k = 0; k < 2048; ++k)
            t[(size_t) k] = (float) std::pow (10.0, ((double) k / 2046.0 * 120.0 - 60.0) / 20.0);
        return t;
    }();
    return table;
}

// So 0.5 and 2.5 go down to 0 and 2, while 1.5 goes up to 2; std::round would give 1, 3 and 2.
// Both directions of the integer mapping use it, so they agree on halves.
float roundHalfEven (float x)
{
    // The default rounding mode rounds halves to the even neighbour.
    return (float) std::nearbyint ((double) x);
}

// An exponential curve cannot start at 0, since every multiple of 0 is 0 and the ratio to the
// maximum has no finite value. zeroFloor takes the place of such a minimum. Both directions have
// to use this same base, or a value would not come back to the position it was made from.
float exponentialFloorBase (float minimum)
{
    return minimum > QLSamplerMapping::zeroFloor ? minimum : QLSamplerMapping::zeroFloor;
}
}

// Points to the first of getNumSamplerParameters() rows. The array has static storage, so the
// pointer stays valid and the caller does not free it.
const SamplerParameterInfo* getSamplerParameterTable() noexcept  { return qlSamplerParameterRows.data(); }

// True as long as the table has rows. The first call does the work through
// samplerParameterIndex(); any further call only checks that the map exists.
bool buildSamplerParameterMap()
{
    // The map is built once, during static initialisation; later calls find it built.
    return ! samplerParameterIndex().empty();
}

// Strips a layer's state of the properties named below and leaves the rest alone: layer_on, the
// envelope times such as layer_attack, the surround settings and the random amounts are not listed
// and keep their values. The list is separate from the parameter table, so a new layer parameter
// that should be removed too has to be added here by hand.
void removeLayerSoundProperties (juce::ValueTree& params)
{
    // Made once, thread-safely (a function-local static), as identifiers: removing by text would
    // look each name up in the string pool again.
    static const std::vector<juce::Identifier> soundIds = []
    {
        std::vector<juce::Identifier> list;
        for (const char* id : { "layer_pausedelay", "layer_pitchlag", "layer_start", "layer_octavepitch", "layer_semipitch",
                                "layer_centspitch", "layer_pitchmod", "layer_octaveratio", "layer_startoffset",
                                "layer_currentnote", "layer_loopstart", "layer_loopxfade", "layer_loopstop", "layer_looptype",
                                "layer_hqmode", "layer_voices", "layer_stopoffset", "layer_zoomstart", "layer_zoomstop",
                                "layer_fadeout", "layer_gain", "layer_solo", "layer_midi", "layer_output", "layer_masterfx",
                                "layer_mute", "layer_reltrigger", "layer_lownote", "layer_pitchbendup", "layer_pitchbenddown",
                                "layer_retrigger", "layer_scrub", "layer_scrubfwd", "layer_scrubback", "layer_highnote",
                                "layer_rootnote", "layer_reverse", "layer_zoomsel", "layer_hassound" })
            list.emplace_back (id);
        return list;
    }();

    // The null undo manager keeps the removal out of any undo history. A property the tree does
    // not have is passed over silently; each one it has notifies the tree's listeners on its own,
    // so they can see a partly cleared tree.
    for (const auto& id : soundIds)
        params.removeProperty (id, nullptr);
}
int getNumSamplerParameters() noexcept                            { return qlNumSamplerParameters; }

// Never fails: an unknown id yields the shared empty row, and a caller that has to tell the two
// apart tests the row's id. The reference stays valid for the rest of the program, so it can be
// kept to avoid repeated searches.
const SamplerParameterInfo& findSamplerParameterInfo (const juce::String& id)
{
    const auto& index = samplerParameterIndex();
    // std::less<> lets the map compare its keys with the view directly. The byte count leaves out
    // the terminating null, which would otherwise belong to the key and match nothing.
    const auto found = index.find (std::string_view (id.toRawUTF8(), id.getNumBytesAsUTF8()));
    return found != index.end() ? found->second : qlEmptySamplerParameterRow;
}

// An unknown id gives x back as it came, without the clamp to 0..1 that a real row applies.
float samplerParameterFromNormalised (const juce::String& id, float x)
{
    return samplerParameterFromNormalised (findSamplerParameterInfo (id), x);
}

// Stricter than the other direction: empty text asserts here and an id without a row asserts in
// the overload. With assertions compiled out, v comes back unchanged.
float samplerParameterToNormalised (const juce::String& id, float v)
{
    jassert (id.isNotEmpty());
    return samplerParameterToNormalised (findSamplerParameterInfo (id), v);
}

// Turns a control position into the parameter's own value. Positions outside 0..1 are clamped for
// a real row, so most cases below can count on p lying inside; the missing row is tested before
// that and passes x through.
float samplerParameterFromNormalised (const SamplerParameterInfo& row, float x)
{
    if (row.id.empty())
        return x;

    const float p = juce::jlimit (0.0f, 1.0f, x);
    const float lo = row.minimum, hi = row.maximum;

    switch (row.mappingType)
    {
        case QLSamplerMapping::linear:
        case QLSamplerMapping::linearDecibelText:
            // With -12 to 20, p = 0.5 gives 4. The decibel text type is converted in a straight
            // line too: its value remains a control level, and only samplerParameterValueText
            // expresses that level in dB.
            return lo + (hi - lo) * p;

        case QLSamplerMapping::squared:
            // Half the travel covers a quarter of the range: 0 to 0.1 at p = 0.5 gives 0.025,
            // which leaves finer control near the minimum.
            return lo + (hi - lo) * p * p;

        case QLSamplerMapping::exponential:
            // Equal travel multiplies by an equal factor, so both ends have to be above 0. With
            // 0.03 to 120 the ratio is 4000, and p = 0.5 gives 0.03 * 63.2 = 1.9.
            return lo * std::pow (hi / lo, p);

        case QLSamplerMapping::steppedExponential:
        {
            jassert (row.numSteps >= 2);
            const double steps = row.numSteps;
            // The last of the equal slots stands for infinity and the curve is squeezed into the
            // rest. With 5 steps every p above 0.8 is infinite, p = 0.8 gives the maximum itself
            // and p = 0.4 gives q = 0.5, the geometric middle. A count of 1 would leave no room
            // for the curve and divide by zero below, hence the assertion.
            if ((double) p > (steps - 1.0) / steps)
                return (float) QLSamplerMapping::infiniteValue;
            const double q = steps * p / (steps - 1.0);
            return (float) (lo * std::pow ((double) hi / lo, q));
        }

        case QLSamplerMapping::decibels:
            // Reads the position as a linear gain and ignores the row's range: 1 gives 0 dB, 0.1
            // gives -20 dB and 0 gives minus infinity, which the caller has to expect.
            return 20.0f * std::log10 (p);

        case QLSamplerMapping::exponentialZeroFloor:
        {
            // Returns the exact minimum at the bottom of the travel, so a range that starts at 0
            // can reach true zero; the curve alone would stop at zeroFloor.
            if (p < 0.00001f)
                return lo;
            const float a = exponentialFloorBase (lo);
            // With 0.015625 to 64 the ratio is 4096, so p = 0.5 gives 0.015625 * 64 = 1: unity
            // gain sits in the middle of the travel.
            return a * std::pow (hi / a, p);
        }

        case QLSamplerMapping::skewed:
        {
            // The range clamps the unclamped value itself, with the same result.
            juce::ignoreUnused (x);
            jassert (hi > lo && row.skew > 0.0f);
            // Repeats the assertion as a real test, because jassert does nothing in a release
            // build and a skew of 0 would divide by zero in the range.
            if (! (hi > lo && row.skew > 0.0f))
                return lo;
            // Raises p to 1 / skew and then scales it. With 20 to 20000 and a skew of 0.3, p = 0.5
            // becomes 0.0992 and the result is about 2002. The interval of 0 means no snapping.
            return juce::NormalisableRange<float> (lo, hi, 0.0f, row.skew, false).convertFrom0to1 (p);
        }

        case QLSamplerMapping::integer:
            // Halves go to the even number, so the end positions get their halves here: with 0 to
            // 2, p = 0.25 makes 0.5 and gives 0, p = 0.75 makes 1.5 and gives 2, and 1 covers what
            // lies between.
            return roundHalfEven (lo + (hi - lo) * p);

        default:
            jassertfalse;   // not a mapping type
            return p;
    }
}

// Finds the control position for a value, case by case the reverse of
// samplerParameterFromNormalised. Most cases do not clamp, so a value outside the row's range can
// give a position outside 0..1; a caller that needs 0..1 limits v first. The range must not be
// empty, since the cases divide by its width or by the logarithm of its ratio.
float samplerParameterToNormalised (const SamplerParameterInfo& row, float v)
{
    if (row.id.empty())
    {
        jassertfalse;   // not a sampler parameter
        return v;
    }

    const float lo = row.minimum, hi = row.maximum;

    switch (row.mappingType)
    {
        case QLSamplerMapping::linear:
        case QLSamplerMapping::linearDecibelText:
            // With -12 to 20, v = 4 gives 0.5, and v = 36 gives 1.5.
            return (v - lo) / (hi - lo);

        case QLSamplerMapping::squared:
            // v must not be below the minimum, where the root has no real value. With 0 to 0.1, v
            // = 0.025 gives 0.5.
            return std::sqrt ((v - lo) / (hi - lo));

        case QLSamplerMapping::exponential:
        {
            // Needs v and both ends above 0. With 0.03 to 120, v = 1.9 gives ln 63.2 / ln 4000 =
            // 0.5.
            const float n = std::log (v / lo) / std::log (hi / lo);
            jassert (! std::isnan (n));
            return n;
        }

        case QLSamplerMapping::steppedExponential:
        {
            jassert (row.numSteps >= 2);
            // Tested before the logarithm, which would take the infinity marker for an ordinary
            // large number. The match allows a difference of 1, so a marker rounded by that much
            // on its way through float still reads as the top position.
            if (std::abs ((double) v - QLSamplerMapping::infiniteValue) <= 1.0)
                return 1.0f;
            const double steps = row.numSteps;
            // The maximum lands at (steps - 1) / steps, the lower edge of the infinity slot: 0.8
            // with 5 steps.
            return (float) (std::log ((double) v / lo) * (steps - 1.0) / (std::log ((double) hi / lo) * steps));
        }

        case QLSamplerMapping::decibels:
        {
            const auto& t = decibelGainTable();
            // Limits v to -60..+60 dB and scales it to a table position: -20 dB gives 40 / 120 *
            // 2046 = 682, the entry for a gain of 0.1. Minus infinity ends at entry 0 and so gives
            // 0.001, not 0.
            const float r = juce::jlimit (0.0f, 1.0f, (v + 60.0f) / 120.0f) * 2046.0f;
            const int i = (int) r;
            // Interpolates between neighbouring entries, which are about 0.059 dB apart. At the
            // upper limit i is 2046 and i + 1 is the extra last entry. The result is a gain, so
            // levels above 0 dB give more than 1.
            return t[(size_t) i] + (r - (float) i) * (t[(size_t) i + 1] - t[(size_t) i]);
        }

        case QLSamplerMapping::exponentialZeroFloor:
        {
            // Keeps zero and anything else below zeroFloor away from the logarithm and sends it to
            // the bottom of the travel, matching the exact minimum returned there in the other
            // direction.
            if (v < QLSamplerMapping::zeroFloor)
                return 0.0f;
            const float a = exponentialFloorBase (lo);
            // With 0.015625 to 64, v = 1 gives ln 64 / ln 4096 = 0.5.
            return std::log (v / a) / std::log (hi / a);
        }

        case QLSamplerMapping::skewed:
        {
            jassert (hi > lo && row.skew > 0.0f);
            jassert (v >= lo && v <= hi);
            // The tests on range and skew hold in release builds too. A v outside the range only
            // asserts and is clamped below, unlike in the other mappings that use the range.
            if (! (hi > lo && row.skew > 0.0f))
                return 0.0f;
            const float proportion = juce::jlimit (0.0f, 1.0f, (v - lo) / (hi - lo));
            // Undoes the power 1 / skew of the other direction: with 20 to 20000 and 0.3, a v of
            // 2002 is 0.0992 of the range and returns to 0.5.
            return std::pow (proportion, row.skew);
        }

        case QLSamplerMapping::integer:
            // Rounds before scaling, so a fractional value gets the position of its whole number:
            // with 0 to 2, v = 1.4 counts as 1 and gives 0.5.
            return (roundHalfEven (v) - lo) / (hi - lo);

        default:
            jassertfalse;   // not a mapping type
            return v;
    }
}

// Writes a value, given in the parameter's own range, as display text. The two gain-like mapping
// types are shown in dB and ignore the row's unit and precision code; all the others print the
// number with both.
juce::String samplerParameterValueText (const SamplerParameterInfo& row, float v)
{
    if (row.mappingType == QLSamplerMapping::linearDecibelText)
    {
        // v is a control level here, so it goes through the gain curve first: a level of 1 shows
        // +6.00 dB, 0.5 shows -7.86 dB.
        const float gain = samplerGainCurve (v);
        // A gain of 0 has no logarithm; -100 stands in for it and falls under the -90 limit, so
        // silence and near silence share one text.
        double d = gain > 0.0f ? 20.0 * std::log10 ((double) gain) : -100.0;
        if (d <= -90.0)
            return "-INF dB";
        // The fader's default lands a few millionths below 0 dB in float; a level that shows as
        // 0.00 is 0 dB and carries the plus sign, never "-0.00".
        if (std::round (d * 100.0) == 0.0)
            d = 0.0;
        // The format already writes a minus sign, so only the plus has to be added.
        return (d >= 0.0 ? "+" : "") + juce::String::formatted ("%.2f", d) + " dB";
    }

    if (row.mappingType == QLSamplerMapping::exponentialZeroFloor)
    {
        // Below this limit the conversions treat the value as zero, and testing it first also
        // keeps the logarithm away from 0.
        if (v < QLSamplerMapping::zeroFloor)
            return "-inf dB";
        // The value is a linear gain, without the curve used above: 1 shows 0.0 dB and 0.125 shows
        // -18.1 dB.
        return juce::String::formatted ("%0.1f dB", 20.0 * std::log10 ((double) v));
    }

    // Three decimals are the most any format below shows. Rounding first matters for the general
    // format, which would print a third as 0.333333; this way it reads 0.333.
    const double rounded = std::round ((double) v * 1000.0) / 1000.0;
    const char* format = "%g";
    // The cast keeps the shift unsigned: code 4 occupies the sign bit, and a signed shift would
    // spread it so that the case never matched. Any other flag has to stay below bit 29, or it
    // would change the code read here. Code 0 keeps the general format.
    switch ((uint32_t) row.flags >> 29)
    {
        case 1: format = "%.0f"; break;
        case 2: format = "%.1f"; break;
        case 3: format = "%.2f"; break;
        case 4: format = "%.3f"; break;
        default: break;
    }
    return juce::String::formatted (format, rounded) + " " + juce::String (row.unit);
}

// The step of a control that runs from 0 to 1, not of the parameter's own range: 25 positions give
// 1 / 24, which on -12 to 12 is a move of 1.
double samplerParameterKnobInterval (const SamplerParameterInfo& row) noexcept
{
    // Counts of 0 and 1 give 0, meaning continuous; the test also prevents the division by zero
    // that a count of 1 would cause.
    return row.numSteps > 1 ? 1.0 / (row.numSteps - 1) : 0.0;
}
