#pragma once

// Every curve class, for code that builds or inspects curves directly. Most code needs only
// PotardMapping.h (the interface and GetPotardMapping) and MappedRange.h.

#include "basictools/math/mapping/ExponentialMappings.h"
#include "basictools/math/mapping/LinearMappings.h"
#include "basictools/math/mapping/PotardMapping.h"
#include "basictools/math/mapping/PowerMappings.h"
#include "basictools/math/mapping/RatioMappings.h"
#include "basictools/math/mapping/TablePotardMapping.h"
#include "basictools/math/mapping/TimeTableMappings.h"
#include "basictools/math/mapping/VuMeterMapping.h"
