#include "streamchannel.h"

// The channel has no code of its own; its meta-object lives here.
#include "moc_streamchannel.cpp"
