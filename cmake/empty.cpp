// A subsystem with no sources yet still makes a library.
