#include "transcripttesting.h"
