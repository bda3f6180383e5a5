#ifndef SYLVARIN_EXPORT_H
#define SYLVARIN_EXPORT_H

// Marks what the scene library exports; everything else stays hidden.
#define SYLVARIN_API __attribute__((visibility("default")))

#endif
