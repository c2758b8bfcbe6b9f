// A module with one entry, for the module registry and the loader base.
extern "C" __attribute__((visibility("default"))) int zeltestAnswer()
{
    return 42;
}
