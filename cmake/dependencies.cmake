# Third-party libraries of the library itself (not of its tools or tests).

# libtiff decodes TIFF files for READTIF.
find_package(TIFF REQUIRED)
# A program that links every library from its archive (the tool: tools/CMakeLists.txt) sets
# KAVLIB1_ARCHIVES_ONLY and names the archives itself; a shared library on its line would stop a
# static link.
set(KAVLIB1_SHARED_DEP "$<NOT:$<BOOL:$<TARGET_PROPERTY:KAVLIB1_ARCHIVES_ONLY>>>")
target_link_libraries(kavlib1_deps INTERFACE $<${KAVLIB1_SHARED_DEP}:TIFF::TIFF>)

# FreeType draws the glyphs of text in metafiles; fontconfig finds the installed faces.
find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
target_link_libraries(kavlib1_deps INTERFACE $<${KAVLIB1_SHARED_DEP}:Freetype::Freetype>
                                             $<${KAVLIB1_SHARED_DEP}:Fontconfig::Fontconfig>)

# The platform's worker threads (platform/workers.cpp).
find_package(Threads REQUIRED)
target_link_libraries(kavlib1_deps INTERFACE Threads::Threads)
