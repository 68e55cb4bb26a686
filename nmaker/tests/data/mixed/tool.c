/*
 * Prints TOOL; the include scan follows the quoted header but not stdio.h.
 */
#include "tool.h"
#include <stdio.h>
int main(void) { puts(TOOL); return 0; }
