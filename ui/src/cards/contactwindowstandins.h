// The windows of the contact cards and profiles, included from here for the
// window opener.
#pragma once

#include "ui/cards/addcontactwindow.h"
#include "ui/cards/confirmfrienddialog.h"
#include "ui/cards/getlocationdialog.h"
#include "ui/cards/receivecontactsdialog.h"
#include "ui/profiles/linux/profilewindowcontroller.h"
