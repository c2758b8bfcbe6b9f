#pragma once
// Marks what the shared runtime exports: the classes offered to model code and the plain
// entry points of the programming interfaces. Everything else keeps hidden visibility.
#define ZELINT_API __attribute__((visibility("default")))
