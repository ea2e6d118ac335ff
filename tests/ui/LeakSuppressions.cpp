// ctest hands the test programs only the first entry of their environment
// list, so the shared suppressions file does not reach them; the images Qt
// Quick caches for the life of the process (with the raster painters that
// drew them) are named here, for the views shown on screen in this program.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libQt6Gui\nleak:libQt6Quick\nleak:libQt6Qml\nleak:libfontconfig\nleak:libglib-2.0\nleak:libdbus-1\n";
}
