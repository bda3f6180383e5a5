/*
 * Program entry point; IntroMain's result becomes the exit code.
 */
#include "CIntroPlayerApp.h"

int main()
{
    return IntroMain();
}
