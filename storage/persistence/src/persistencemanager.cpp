#include "persistencemanager.h"

// The instance is built in persistencemanagerimplementation.cpp; this unit
// carries the class's meta-object.
#include "moc_persistencemanager.cpp"
