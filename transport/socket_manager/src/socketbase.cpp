#include "socket_manager/socketbase.h"

#include "moc_socketbase.cpp"
