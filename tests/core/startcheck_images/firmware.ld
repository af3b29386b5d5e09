/* Everything in one loaded block from START on, as a dumped ROM holds it. */
ENTRY(start)
SECTIONS
{
    . = START;
    .text : { *(.head) *(.vectors) *(.text*) }
    .rodata : { *(.rodata*) }
    .data : { *(.data*) }
    .bss : { *(.bss*) *(COMMON) }
    /DISCARD/ : { *(.comment) *(.ARM.*) }
}
