#include "fakechannel.h"
