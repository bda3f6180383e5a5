#ifndef QUENDRAL_EXPORT_H
#define QUENDRAL_EXPORT_H

// Classes and functions of the engine library's interface. The intro program compiles the
// same sources into itself, where the attribute is harmless.
#define QUENDRAL_API __attribute__((visibility("default")))

#endif
