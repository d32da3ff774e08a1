// How much memory this machine gives the process.
#ifndef VELIDOR_HOST_BASE_MACHINE_MEMORY_H
#define VELIDOR_HOST_BASE_MACHINE_MEMORY_H

namespace velidor::host {

// Physical memory, or the process's memory limit where its control group sets
// a lower one, MB; 8192 where neither can be read.
double machineMemoryMb();

// The default --memory: nine tenths of machineMemoryMb(), the rest for the
// system and other programs.
double defaultMemoryBudgetMb();

}  // namespace velidor::host

#endif
