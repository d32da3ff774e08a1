// The base room: what every step shares: settings, errors, progress, text and JSON writing, failure exits.
#ifndef VELIDOR_HOST_BASE_BASE_H
#define VELIDOR_HOST_BASE_BASE_H

#include "base/failure_exit.h"
#include "base/input_error.h"
#include "base/json_writer.h"
#include "base/machine_memory.h"
#include "base/options.h"
#include "base/progress.h"
#include "base/progress_ticker.h"
#include "base/stdout_capture.h"
#include "base/text_format.h"
#include "base/worker_threads.h"

#endif
