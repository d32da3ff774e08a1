// The run room: the command line, one whole analysis of a part, its fill re-run and the gate suggestion.
#ifndef VELIDOR_HOST_RUN_RUN_H
#define VELIDOR_HOST_RUN_RUN_H

#include "run/analyse.h"
#include "run/command_line.h"
#include "run/gate_suggestion.h"
#include "run/refill.h"

#endif
