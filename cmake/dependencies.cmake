# Third-party libraries of the library itself (not of its tools or tests).
