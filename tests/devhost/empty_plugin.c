/* A plug-in that loads and registers nothing: what a host meets in a stub or a plug-in
   built without its method table. */
void REALPluginMain(void *(*resolver)(const char *name)) { (void)resolver; }
