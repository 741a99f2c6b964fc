// Start of the client: the start-up driver does everything.
#include "mainhelper.h"

int main(int argc, char** argv)
{
    return desktop_ui::runVelmora(argc, argv);
}
