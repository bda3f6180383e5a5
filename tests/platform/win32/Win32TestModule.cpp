// A plug-in module for the loader tests: two plain exports and a load counter.
static int g_Calls = 0;

extern "C" __attribute__((visibility("default"))) int TestModuleAnswer()
{
    return 42;
}

extern "C" __attribute__((visibility("default"))) int TestModuleCalls()
{
    return ++g_Calls;
}
