"""The sounds of the synthetic game data, every one synthesised here with
numpy (nothing is taken from elsewhere):

  96693          the login music: a short piece in A minor (pad chords, a
                 bass and a melody over eight bars at 96 beats a minute,
                 played twice; every note ends inside its bar, so the piece
                 loops without a seam), 44.1 kHz stereo, encoded with lame to an
                 MPEG-1 layer III stream of audio frames alone (-t), long
                 enough that the client streams it
  175324-175334  the interface sounds the pre-game screens play (card
                 highlight and appearance, the click of the screens'
                 buttons, choosing, the body slider, the name box), 16-bit
                 PCM WAV
  900101-900103  the ambient loops (wind, water, birds): mono 22.05 kHz WAV
                 whose noise is shaped in the frequency domain of one
                 period, so the end joins the start
  900111-900113  their sound scripts: each sets the "ambient" category and
                 plays its loop looping; the map's sound layer names these
  175192         the sound categories (profile text): "music", the category
                 of every sound that names none, "ambient" for the loops
  175191         the environment presets (profile text), one section each

Used by the data maker (mkdata.py: files()) and by the login sound check
(Tools/Refs/Integration/login-sound-check), which compares what the client played with the
signals made here, not with the encoded file.
"""
import os
import struct
import subprocess
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "MkSoundScripts"))
sys.path.insert(0, os.path.join(HERE, "..", "MkMapFixtures"))

import formfile  # noqa: E402
import mk_sound_fixtures  # noqa: E402
import sndasm  # noqa: E402


class SoundError(Exception):
    pass


MUSIC_ID = 96693
MUSIC_RATE = 44100
MUSIC_BPM = 96
MUSIC_PLAYS = 2  # the eight bars, twice: 40 s
MUSIC_KBPS = 128

CATEGORY_FILE_ID = 175192
PRESET_FILE_ID = 175191

# The interface sounds, by archive file id.
HIGHLIGHT_ID = 175324  # a card's highlight changes
APPEAR_ID = 175326     # a card starts to appear
CLICK_ID = 175328      # the pre-game screens' buttons
CHOOSE_ID = 175330     # a card or a colour is chosen, a message is opened
BODY_ID = 175332       # the body height slider moves
NAME_ID = 175334       # the name box changes
RADAR_PING_ID = 63533      # a ping on the radar
RADAR_QUEST_ID = 122702    # the radar shows a new quest marker
BLURB_ID = 144773          # a server line comes to the blurb pane
GUILD_JOINED_ID = 134892   # the player joined a guild
DIED_ID = 265625           # the player's character died
REVIVED_ID = 265626        # the player's character came back
UI_RATE = 44100

# The ambient loops and the scripts that play them.
AMBIENT_RATE = 22050
WIND_ID, WATER_ID, BIRDS_ID = 900101, 900102, 900103
WIND_SCRIPT_ID, WATER_SCRIPT_ID, BIRDS_SCRIPT_ID = 900111, 900112, 900113

AMBIENT_CATEGORY = "ambient"


def archive_name(fid):
    """The two UTF-16 units that name archive file fid (stream 0)."""
    return [(fid - 1) % 65280 + 256, (fid - 1) // 65280 + 256]


def _pcm16(signal):
    """Float samples (-1..1; frames x channels, or one channel) as
    little-endian 16-bit PCM, rounded and clipped."""
    return np.clip(np.rint(np.asarray(signal) * 32767.0), -32767, 32767).astype("<i2")


def wav(signal, rate):
    """A canonical 16-bit PCM WAV file of float samples (frames, or frames x
    channels)."""
    pcm = _pcm16(signal)
    channels = 1 if pcm.ndim == 1 else pcm.shape[1]
    data = pcm.tobytes()
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * 2 * channels, 2 * channels, 16)
    return (b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE" +
            b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data)


# ---------------------------------------------------------------- music
A4 = 440.0


def _note(name):
    """Frequency of a note name such as "A3", "C#4" (equal temperament)."""
    steps = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    letter, rest = name[0], name[1:]
    shift = 0
    while rest and rest[0] in "#b":
        shift += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    semitones = steps[letter] + shift + 12 * (int(rest) - 4)
    return A4 * 2.0 ** (semitones / 12.0)


# One chord a bar (pad notes, bass root) and the melody of each bar as
# (beat, length in beats, note); four beats a bar.
CHORDS = [
    (["A3", "C4", "E4"], "A2"), (["F3", "A3", "C4"], "F2"), (["C4", "E4", "G4"], "C3"), (["G3", "B3", "D4"], "G2"),
    (["A3", "C4", "E4"], "A2"), (["F3", "A3", "C4"], "F2"), (["G3", "B3", "D4"], "G2"), (["E3", "G#3", "B3"], "E2"),
]
MELODY = [
    [(0, 1, "E5"), (1, 0.5, "D5"), (1.5, 0.5, "C5"), (2, 1.5, "A4")],
    [(0, 1, "C5"), (1, 1, "A4"), (2, 1.5, "F4")],
    [(0, 0.5, "G4"), (0.5, 0.5, "A4"), (1, 1, "C5"), (2, 1, "E5"), (3, 0.5, "D5")],
    [(0, 1.5, "D5"), (2, 1, "B4"), (3, 0.5, "G4")],
    [(0, 1, "A4"), (1, 0.5, "C5"), (1.5, 0.5, "E5"), (2, 1.5, "A5")],
    [(0, 1, "F5"), (1, 1, "E5"), (2, 1.5, "C5")],
    [(0, 1, "D5"), (1, 0.5, "B4"), (1.5, 0.5, "G4"), (2, 1.5, "B4")],
    [(0, 1, "G#4"), (1, 1, "B4"), (2, 1.5, "E5")],
]


def _tone(freq, length, rate, harmonics, attack, release):
    """A note of `length` seconds: the harmonics (amplitude of each
    multiple), a linear attack and a raised-cosine release that reaches 0
    at its end."""
    n = int(round(length * rate))
    t = np.arange(n) / rate
    wave_ = np.zeros(n)
    for k, amp in enumerate(harmonics, 1):
        if freq * k < rate / 2:
            wave_ += amp * np.sin(2 * np.pi * freq * k * t)
    env = np.ones(n)
    a = min(int(attack * rate), n)
    r = min(int(release * rate), n - a)
    if a:
        env[:a] = np.arange(a) / a
    if r:
        env[n - r:] *= 0.5 * (1 + np.cos(np.pi * np.arange(1, r + 1) / r))
    return wave_ * env


def _pluck(freq, length, rate, harmonics, decay):
    """A plucked note: a short attack, then an exponential decay, brought to
    0 over its last 40 ms."""
    tone = _tone(freq, length, rate, harmonics, 0.005, 0.04)
    return tone * np.exp(-np.arange(len(tone)) / (decay * rate))


def music_signal():
    """The login music as float frames x 2 (left, right), peak 0.5: the
    eight bars, made once, played MUSIC_PLAYS times."""
    rate = MUSIC_RATE
    beat = 60.0 / MUSIC_BPM
    bar = 4 * beat
    bar_frames = int(round(bar * rate))
    out = np.zeros((bar_frames * len(CHORDS), 2))
    made = {}

    def add(at, kind, name, length, left, right):
        # A note that comes back (the same chord in another bar) is made once.
        key = (kind, name, length)
        if key not in made:
            if kind == "pad":
                made[key] = _tone(_note(name), length, rate, [1.0, 0.45, 0.2, 0.1], 0.25, 0.6)
            elif kind == "bass":
                made[key] = _pluck(_note(name), length, rate, [1.0, 0.5, 0.25], 0.35)
            else:
                made[key] = _pluck(_note(name), length, rate, [1.0, 0.3, 0.12, 0.05], 0.5)
        signal = made[key]
        start = int(round(at * rate))
        end = min(start + len(signal), len(out))
        out[start:end, 0] += left * signal[:end - start]
        out[start:end, 1] += right * signal[:end - start]

    for index, (pad, root) in enumerate(CHORDS):
        start = index * bar
        for k, name in enumerate(pad):
            # The pad's notes spread from left to right.
            pan = (k - 1) * 0.3
            add(start, "pad", name, bar, 0.22 * (1 - pan), 0.22 * (1 + pan))
        for b in (0, 2):
            add(start + b * beat, "bass", root, 2 * beat, 0.5, 0.5)
        for at, length, name in MELODY[index]:
            add(start + at * beat, "melody", name, length * beat, 0.3, 0.4)
    return np.tile(out, (MUSIC_PLAYS, 1)) * (0.5 / np.max(np.abs(out)))


def encode_mp3(signal, rate, kbps):
    """float frames x 2 as an MPEG-1 layer III stream of audio frames alone,
    encoded by lame."""
    pcm = _pcm16(signal).tobytes()
    command = ["lame", "-r", "-s", "%g" % (rate / 1000.0), "--bitwidth", "16", "--signed", "--little-endian",
               "-m", "j", "-b", str(kbps), "-q", "7", "-t", "--noreplaygain", "--quiet", "-", "-"]
    try:
        done = subprocess.run(command, input=pcm, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    except OSError as e:
        raise SoundError("cannot run lame (Tools/setup-deps installs it): %s" % e)
    if done.returncode != 0 or not done.stdout:
        raise SoundError("lame failed (status %d): %s" % (done.returncode, done.stderr.decode("utf-8", "replace")))
    return done.stdout


# ---------------------------------------------------------------- interface
def _decaying(freqs, length, decay, rate=UI_RATE, noise=0.0, seed=1):
    """A short interface sound: sines (frequency, amplitude) and an optional
    noise burst, under an exponential decay, ending at 0."""
    n = int(round(length * rate))
    t = np.arange(n) / rate
    s = np.zeros(n)
    for f, amp in freqs:
        s += amp * np.sin(2 * np.pi * f * t)
    if noise:
        s += noise * np.random.default_rng(seed).uniform(-1, 1, n)
    env = np.exp(-t / decay)
    fade = min(n, int(0.004 * rate))
    env[n - fade:] *= np.linspace(1, 0, fade)
    env[:32] *= np.arange(32) / 32.0  # no step at the start
    return s * env


def click_signal():
    """The buttons' click: a bright tick of two partials over a noise burst,
    60 ms, peak 0.6."""
    s = _decaying([(1850.0, 1.0), (3700.0, 0.35)], 0.06, 0.012, noise=0.25, seed=7)
    return s * (0.6 / np.max(np.abs(s)))


def interface_signals():
    """{file id: float samples} of the interface sounds (mono, UI_RATE)."""
    def peak(s, p):
        return s * (p / np.max(np.abs(s)))
    sweep_t = np.arange(int(0.3 * UI_RATE)) / UI_RATE
    sweep = np.sin(2 * np.pi * (300.0 * sweep_t + 0.5 * 2400.0 * sweep_t * sweep_t))
    appear = sweep * np.sin(np.pi * sweep_t / sweep_t[-1]) ** 2
    choose = np.concatenate([_decaying([(880.0, 1.0), (1760.0, 0.2)], 0.07, 0.03),
                             _decaying([(1318.5, 1.0), (2637.0, 0.2)], 0.12, 0.05)])
    return {
        HIGHLIGHT_ID: peak(_decaying([(1046.5, 1.0)], 0.045, 0.015), 0.3),
        APPEAR_ID: peak(appear, 0.35),
        CLICK_ID: click_signal(),
        CHOOSE_ID: peak(choose, 0.5),
        BODY_ID: peak(_decaying([(587.3, 1.0), (1174.6, 0.3)], 0.05, 0.02), 0.4),
        NAME_ID: peak(_decaying([(3000.0, 1.0)], 0.02, 0.005, noise=0.3, seed=3), 0.3),
        RADAR_PING_ID: peak(_decaying([(1568.0, 1.0), (3136.0, 0.25)], 0.25, 0.08), 0.4),
        RADAR_QUEST_ID: peak(np.concatenate([_decaying([(659.3, 1.0)], 0.09, 0.04),
                                             _decaying([(987.8, 1.0), (1975.5, 0.2)], 0.2, 0.08)]), 0.45),
        BLURB_ID: peak(_decaying([(783.99, 1.0), (1567.98, 0.3)], 0.18, 0.06), 0.35),
        GUILD_JOINED_ID: peak(np.concatenate([_decaying([(523.25, 1.0)], 0.1, 0.05),
                                              _decaying([(659.25, 1.0)], 0.1, 0.05),
                                              _decaying([(783.99, 1.0), (1567.98, 0.2)], 0.3, 0.1)]), 0.45),
        DIED_ID: peak(np.concatenate([_decaying([(392.0, 1.0), (196.0, 0.4)], 0.4, 0.2),
                                      _decaying([(293.66, 1.0), (146.83, 0.4)], 0.8, 0.4)]), 0.45),
        REVIVED_ID: peak(np.concatenate([_decaying([(392.0, 1.0)], 0.12, 0.06),
                                         _decaying([(587.33, 1.0), (1174.66, 0.2)], 0.3, 0.12)]), 0.45),
    }


# ---------------------------------------------------------------- ambient
def _periodic_noise(seconds, rate, shape, seed):
    """Noise of one period: white noise of `seconds` whose spectrum is
    multiplied by shape(frequencies); the inverse transform of a whole
    period joins its end to its start."""
    n = int(round(seconds * rate))
    spectrum = np.fft.rfft(np.random.default_rng(seed).standard_normal(n))
    spectrum *= shape(np.fft.rfftfreq(n, 1.0 / rate))
    s = np.fft.irfft(spectrum, n)
    return s / np.max(np.abs(s))


def ambient_signals():
    """{file id: float samples} of the ambient loops (mono, AMBIENT_RATE);
    each loops without a seam."""
    rate = AMBIENT_RATE
    out = {}
    # Wind: low noise that swells twice in its 8 s period.
    seconds = 8.0
    t = np.arange(int(seconds * rate)) / rate
    wind = _periodic_noise(seconds, rate, lambda f: 1.0 / (1.0 + (f / 350.0) ** 2), 11)
    out[WIND_ID] = 0.35 * wind * (0.6 + 0.4 * np.sin(2 * np.pi * 2 * t / seconds) ** 2)
    # Water: a band of noise round 600 Hz, lapping at 1.5 Hz over 4 s.
    seconds = 4.0
    t = np.arange(int(seconds * rate)) / rate
    water = _periodic_noise(seconds, rate, lambda f: np.exp(-((f - 600.0) / 400.0) ** 2), 12)
    out[WATER_ID] = 0.3 * water * (0.5 + 0.5 * np.sin(2 * np.pi * 6 * t / seconds) ** 2)
    # Birds: three chirps (falling sweeps) in 6 s of quiet air.
    seconds = 6.0
    n = int(seconds * rate)
    birds = 0.02 * _periodic_noise(seconds, rate, lambda f: 1.0 / (1.0 + (f / 2000.0) ** 2), 13)
    for at, f0, f1 in ((0.4, 4200.0, 3100.0), (0.62, 4400.0, 3300.0), (3.1, 3600.0, 2700.0)):
        length = 0.12
        ct = np.arange(int(length * rate)) / rate
        chirp = np.sin(2 * np.pi * (f0 * ct + 0.5 * (f1 - f0) / length * ct * ct)) * np.sin(np.pi * ct / length) ** 2
        start = int(at * rate)
        birds[start:start + len(chirp)] += 0.3 * chirp
    assert len(birds) == n
    out[BIRDS_ID] = birds
    return out


def loop_script(fid):
    """A sound script that plays archive file fid looping, in the ambient
    category (its sound type puts it among the background sounds)."""
    name = "".join(chr(u) for u in archive_name(fid))
    # The assembler reads one name a line: the units must not read as
    # white space or a comment.
    if any(c.isspace() or c == "#" for c in name):
        raise SoundError("file %d has a name the script assembler cannot hold" % fid)
    return sndasm.assemble("\n".join([
        "string " + name,
        "push %d" % _signed(sndname_key(AMBIENT_CATEGORY)),
        "category",
        "push 0",
        "repeat",      # 0: loop (the layer's plays are not fire and forget)
        "push 0",
        "play",
        "end",
    ]))


# ---------------------------------------------------------------- profiles
_LETTER_CODE = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 15, 20, 21, 22, 21]


def sndname_key(name):
    """The sound system's key of a category, parameter or variable name of
    at most seven characters: lower-case letters are base-23 digits (the
    first the least significant), anything else counts as 0 with base 1;
    the sum wraps at 32 bits."""
    value = 0
    for c in reversed((name + "\0" * 7)[:7]):
        if "a" <= c <= "z":
            value = value * 23 + _LETTER_CODE[ord(c) - ord("a")]
    return (0x30000000 + value) & 0xFFFFFFFF


def _signed(value):
    return value - (1 << 32) if value >= 1 << 31 else value


# The categories: "music" is the category of every sound that names none
# (the interface sounds, the login music); the loops play in "ambient" as
# background sounds. Budgets leave room for a few of each at once.
CATEGORIES = [
    ("music", [("Volume", 0), ("Effects", -10000), ("MinSounds", 8), ("MaxSounds", 16), ("SoundType", 0)]),
    (AMBIENT_CATEGORY, [("Volume", -300), ("Effects", -2000), ("MinSounds", 2), ("MaxSounds", 6), ("SoundType", 0)]),
]

# Environment presets, by number: open ground, by the water, under trees.
PRESETS = [
    ("Plain", [("RoomEffect", -1000), ("RoomEffectHF", -2000), ("DecayTime", 1.49), ("DecayHFRatio", 0.5),
               ("Reflections", -2560), ("Reverb", -1000), ("EnvironmentDiffusion", 0.21)]),
    ("Lake", [("RoomEffect", -1000), ("RoomEffectHF", -1000), ("DecayTime", 2.2), ("DecayHFRatio", 0.7),
              ("Reflections", -1800), ("Reverb", -800), ("EnvironmentDiffusion", 0.5)]),
    ("Forest", [("RoomEffect", -1000), ("RoomEffectHF", -3300), ("DecayTime", 1.49), ("DecayHFRatio", 0.54),
                ("Reflections", -2560), ("Reverb", -229), ("EnvironmentDiffusion", 0.79)]),
]


def _profile(sections):
    return formfile.ini_text([(name, [(key, [value]) for key, value in keys]) for name, keys in sections])


# ---------------------------------------------------------------- map layer
def map_sound_layer(water=(), woods=()):
    """The payload of a map's "Sound" chunk and its dependency names (lists
    of UTF-16 units, as the map writer's dependency list takes them): the
    wind everywhere as the map's default blended sound, the water's loop
    round each (x, y, radius) of `water` (blended, fading out to twice the
    radius) and the birds under each (x, y, radius) of `woods` (the
    exclusive channel, which hears one wood at a time)."""
    names = [archive_name(WIND_SCRIPT_ID), archive_name(WATER_SCRIPT_ID), archive_name(BIRDS_SCRIPT_ID)]
    wind, lake, birds, none = 0, 1, 2, mk_sound_fixtures.NONE
    emitters = []
    for x, y, r in water:
        emitters.append(mk_sound_fixtures.emitter(lake, none, int(x), int(y), int(r), int(1.5 * r), int(2 * r)))
    for x, y, r in woods:
        emitters.append(mk_sound_fixtures.emitter(none, birds, int(x), int(y), int(0.5 * r), int(r), int(1.5 * r)))
    return mk_sound_fixtures.payload((wind, none), emitters), names


# ---------------------------------------------------------------- all
def files():
    """{file id: bytes} of every sound file of the data."""
    out = {MUSIC_ID: encode_mp3(music_signal(), MUSIC_RATE, MUSIC_KBPS)}
    for fid, signal in interface_signals().items():
        out[fid] = wav(signal, UI_RATE)
    for fid, signal in ambient_signals().items():
        out[fid] = wav(signal, AMBIENT_RATE)
    for script, loop in ((WIND_SCRIPT_ID, WIND_ID), (WATER_SCRIPT_ID, WATER_ID), (BIRDS_SCRIPT_ID, BIRDS_ID)):
        out[script] = loop_script(loop)
    out[CATEGORY_FILE_ID] = _profile(CATEGORIES)
    out[PRESET_FILE_ID] = _profile(PRESETS)
    return out
