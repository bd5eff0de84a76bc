// Gives the resource library a translation unit of its own; the files are added by qt_add_resources.
