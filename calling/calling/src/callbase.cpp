/*
 * Gives the abstract call interface its QObject constructor and its default out-of-line
 * destructor.
 */
#include "calling/callbase.h"

namespace calling {

CallBase::CallBase(QObject* parent) : QObject(parent) {}

CallBase::~CallBase() = default;

} // namespace calling
