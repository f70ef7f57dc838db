#pragma once

/** Puts into the conversion engine's hooks what its embedding records in and about a written
    file: the scanner's metadata writer, path fields and source picture (scanning/gateway), the
    rack state (rack/state) and the transfer log's rows (network/metrics). installReadChainStages
    calls it; calling it again changes nothing. */
void installConversionRecords();
