/* Preloaded into sanitized test runs only: keeps every shared library loaded until the process ends, so that the
 * leak report at exit can still name the third-party module (a Mesa driver) an allocation came from and the
 * suppression file can match it. Without it those frames read "<unknown module>". */
int dlclose(void *handle) {
    (void)handle;
    return 0;
}
