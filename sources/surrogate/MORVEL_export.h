#pragma once
// Marks the three entry points each surrogate library exports; everything else is hidden.
#define MORVEL_API extern "C" __attribute__((visibility("default")))
