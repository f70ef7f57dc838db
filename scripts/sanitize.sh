#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (clang-14, the compiler of
# the fuzz targets) into build-sanitize/ (or $QL_BUILD_DIR) and runs every test under them; any
# sanitizer report fails its test. Further arguments go to ctest (for example -R '^foundation\.').
# A fuzz tree works too (QL_BUILD_DIR=build-fuzz): it is sanitized already and then also runs the tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QL_BUILD_DIR:-$root/build-sanitize}
"$root/scripts/setup-clang.sh"
CC=clang-14 CXX=clang++-14 QL_BUILD_DIR=$build \
  QL_CMAKE_ARGS="-DQL_SANITIZE=ON -DQL_BUILD_TESTS=ON ${QL_CMAKE_ARGS:-}" "$root/scripts/build.sh"

# Leaks are reported at exit; the first report of either sanitizer ends the process with a failure.
# Known faults of third-party code are silenced as narrowly as each sanitizer allows:
# - UBSan: scripts/ubsan.supp names each check with the one JUCE file or function of its fault (a
#   left shift of negative samples in JUCE's FLAC reader, the GIF decoder's read before its
#   buffer, the MP3 decoder's band past a damaged frame's spectrum, the decimal reader's exponent
#   count, the VST 3 host's wrapped speaker-bit shift, the rectangles that round and add an SVG
#   drawing's coordinates past an int; the reasons are in the file);
#   src/juce/CMakeLists.txt makes those checks recoverable in JUCE, and the top CMakeLists.txt
#   the two of JUCE's geometry headers everywhere their functions are compiled, since only
#   recoverable checks can be suppressed (halt_on_error keeps every other report fatal).
# - LSan: scripts/lsan.supp names three third-party leaks, each with its reason: JUCE's delayed
#   call, whose object outlives a process that ends before it fires, glibc's loader list,
#   which the sampler suite's allocation counter hides from LeakSanitizer's loader check, and
#   libvorbisfile (by its library: its frames have no names), which keeps 8 bytes of a stream it
#   fails to open.
# - ASan: Debian's id3lib frees frames with a delete whose size differs from their allocation
#   (inside ID3_FrameImpl's copy assignment). ASan's suppression files cannot name a function for
#   this report, only turn the check off for a process, so it is off only in the tests below: the
#   ones that render a tag through id3lib (ID3_Tag::Render copies its frames, and the MP3 writer
#   renders on every write). cmake/QLHelpers.cmake reads the list when CTest starts; every other
#   test keeps the check. A new test that renders an id3lib tag fails here until it is added to
#   the list.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/scripts/ubsan.supp:${UBSAN_OPTIONS:-}"
id3lib_render_tests=(
  'metadata\.ForeignFormats\.Id3ChunksAreReadThroughTheLibraryOfTheirVersion'
  'metadata\.ForeignFormats\.Id3ChunkIsBuiltFromId3KeysAndThePicture'
  'metadata\.DamagedChunks\.PeopleListsId3libWouldReadForEverAreRefusedAndTheFileStays'
  'metadata\.ID3LibTag\.GenreTextRulesAndTheRenderedTag'
  'metadata\.InjectedWriteFaults\.EveryMetadataRewriteReportsARefusedCallAndLeavesTheFileAsItWas'
  'metadata\.ID3LibTag\.ValueTreeKeepsTheFirstFrameAndDropsItunesBookkeeping'
  'metadata\.Mp3KilledEmbed\.LeavesTheFileWholeAndNoCopyBesideIt'
  'metadata\.Mp3WriterFixture\.RecordFieldsGoToTheirFramesByTheWritingRules'
  'metadata\.Mp3WriterFixture\.AnId3ChunkReplacesTheRecordFramesAndTheFileChangesWhenTheRecordIsWritten'
  'metadata\.Mp3WriterFixture\.WrittenRecordReadsBackThroughTheGateway'
  'metadata\.OutsideReadersFixture\.Mp3WriteBackLeavesAnotherProgramsTitleAndCommentWhereTheRecordHasNone'
  'metadata\.OutsideReadersFixture\.Mp3WriteBackSetsItsFramesKeepsEveryOtherFrameAndTheAudioOnEveryTagVersion'
  'metadata\.OutsideReadersFixture\.Mp3WritesRefuseADamagedOrReadOnlyFileThroughEveryPathAndLeaveItByteForByte'
  'metadata\.WriteFailureFixture\.EveryWriterReportsAWriteItCouldNotDoAndLeavesTheFileAsItWas'
  'scripting\.EmbedSupport\.AxmlMarkAndId3ChunksComeFromTheParser'
  'transfer\.EmbedMetadataInFiles\.AFileKeepsItsOwnCoverInPlaceOfTheLibrarysCopyOfIt'
)
QL_ASAN_NEW_DELETE_MISMATCH_TESTS="^($(IFS='|'; echo "${id3lib_render_tests[*]}"))\$"
export QL_ASAN_NEW_DELETE_MISMATCH_TESTS
# - LSan: Debian's DPF plug-ins (3BandEQ-vst.so and its kin), once their editor has been
#   shown, keep some 500 bytes that they never free (a window list from libX11's XQueryTree
#   among them), and the framework unloads a plug-in's library when its last instance goes:
#   the blocks are reported at exit with no frame LeakSanitizer can name (the library is gone,
#   "<unknown module>", and libX11 has no frame pointers), so no suppression can single them
#   out. The leak check is off only for the processes of the tests below, which show a DPF
#   plug-in's editor in the program and in editorhost64; every other test keeps it.
#   cmake/QLHelpers.cmake reads the list when CTest starts.
dpf_editor_tests=(
  'app\.RackRecallProgram\.TheRackComesBackAtEveryStartAfterCtrlQ'
)
QL_LSAN_OFF_TESTS="^($(IFS='|'; echo "${dpf_editor_tests[*]}"))\$"
export QL_LSAN_OFF_TESTS
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"

cd "$build"
# Each test on a virtual X display of its own, as in scripts/test.sh.
# shellcheck source=scripts/ctest-displays.sh
source "$root/scripts/ctest-displays.sh"
status=0
ql_ctest_on_own_displays "${QL_JOBS:-$(nproc)}" "$@" || status=$?

# - LSan's tracer, the helper process that stops every thread for the leak check at exit, now
#   and then dies of a segmentation fault of its own ("Tracer caught signal 11", then
#   "LeakSanitizer has encountered a fatal error"; google/sanitizers#1353, open), after the test
#   has passed and before any leak is looked for. A failed test whose output shows that and
#   nothing else a sanitizer or the test reports runs once more; any other failure, or the crash
#   again, fails the command as before.
if ((status != 0)) && [[ -s Testing/Temporary/LastTestsFailed.log ]] \
   && python3 - Testing/Temporary/LastTest.log Testing/Temporary/LastTestsFailed.log <<'EOF_TRACER'
import re, sys
log = open(sys.argv[1], errors="replace").read()
failed = [line.split(":", 1)[1].strip() for line in open(sys.argv[2]) if ":" in line]
blocks = {}
for block in re.split(r"\n(?=\d+/\d+ Testing: )", log):
    match = re.match(r"\d+/\d+ Testing: (\S+)", block)
    if match:
        blocks[match.group(1)] = block
def tracer_only(text):
    return ("Tracer caught signal" in text and "LeakSanitizer has encountered a fatal error" in text
            and "[  PASSED  ] 1 test." in text and "[  FAILED  ]" not in text
            and "ERROR: AddressSanitizer" not in text and "ERROR: LeakSanitizer" not in text
            and "runtime error:" not in text)
sys.exit(0 if failed and all(tracer_only(blocks.get(name, "")) for name in failed) else 1)
EOF_TRACER
then
  echo "LeakSanitizer's tracer crashed after these tests passed; running them once more:"
  sed 's/^[0-9]*://' Testing/Temporary/LastTestsFailed.log
  status=0
  ql_ctest_on_own_displays "${QL_JOBS:-$(nproc)}" "$@" --rerun-failed || status=$?
fi
exit "$status"
