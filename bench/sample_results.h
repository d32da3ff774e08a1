// The built-in sample housing analysed once per benchmark process, with default options.
#ifndef VELIDOR_BENCH_SAMPLE_RESULTS_H
#define VELIDOR_BENCH_SAMPLE_RESULTS_H

#include "run/analyse.h"

namespace velidor::host {

inline const Results& sampleResults() {
    static const Results results = [] {
        Options options;
        options.quiet = true;
        Progress quiet(true);
        return analysePart(options, quiet);
    }();
    return results;
}

}  // namespace velidor::host

#endif
