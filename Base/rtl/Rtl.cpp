// Base runtime library.
