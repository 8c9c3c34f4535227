/* The chart library leaves its option globals to the program: this is the one file that defines
   them (with their library defaults). Every other file includes the headers with GDC_LIB. */
#define HAVE_LIBFREETYPE 1
#include <gd.h>
#include <gdc.h>
#include <gdchart.h>
#include <gdcpie.h>
