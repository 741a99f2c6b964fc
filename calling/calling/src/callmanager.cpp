/*
 * Defines the static call-statistics file name, which starts as an empty QString.
 */
#include "calling/callmanager.h"

namespace calling {

QString CallManager::CallStatisticsFilename;

} // namespace calling
