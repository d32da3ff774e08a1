// The report room: every analysis's record of a run, its text and JSON, PNG maps, VTK files, the viewer's scene and the staging of output files.
#ifndef VELIDOR_HOST_REPORT_REPORT_H
#define VELIDOR_HOST_REPORT_REPORT_H

#include "report/cad_report.h"
#include "report/estimates_report.h"
#include "report/file_positions.h"
#include "report/gate_suggestion_report.h"
#include "report/map_text.h"
#include "report/output_files.h"
#include "report/materials_report.h"
#include "report/part_views.h"
#include "report/pressure_report.h"
#include "report/png_maps.h"
#include "report/pull_search_report.h"
#include "report/results.h"
#include "report/staging_folder.h"
#include "report/summary.h"
#include "report/view_scene.h"
#include "report/view_weld_lines.h"
#include "report/vtk_files.h"
#include "report/zlib_blocks.h"

#endif
