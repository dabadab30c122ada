#pragma once

// The product's identity as hosts see it. The class id is one module-wide constant: the VST 3
// class, and later the VST 2 entry's component id, are these 16 bytes.

#include "ZephVersion.h"

namespace Kestova::Zeph {

// The FUID of 'Kstv' 'AVIS' 'Zeph' 'Proc' in the SDK's Windows byte order, which reads as text.
inline constexpr char kProcessorClassIdText[] = "vtsKVASIZephProc";
inline constexpr char kClassName[] = "Zeph V";
inline constexpr char kClassCategory[] = "Audio Module Class";
inline constexpr char kClassSubCategories[] = "Instrument|Synth";
inline constexpr char kClassVersion[] = ZEPH_PRODUCT_VERSION_TEXT;
inline constexpr char kClassSdkVersion[] = "VST 3.6.13";
inline constexpr int kClassCardinality = 0x7FFFFFFF;

} // namespace Kestova::Zeph
