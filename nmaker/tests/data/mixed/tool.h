/* Supplies the string literal that tool.c passes to puts. */
#define TOOL "tool"
