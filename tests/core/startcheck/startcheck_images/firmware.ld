/* Everything in one loaded block from START on, as a dumped ROM holds it. */
ENTRY(start)
SECTIONS
{
    . = START;
    .text : { *(.head) *(.vectors) *(.text*) }
    .rodata : { *(.rodata*) }
    .data : { *(.data*) *(.sdata*) }
    .bss : { *(.bss*) *(.sbss*) *(COMMON) }
    /DISCARD/ : { *(.comment) *(.ARM.*) *(.MIPS.*) *(.reginfo) *(.pdr) *(.gnu.attributes)
                  *(.note*) *(.eh_frame*) *(.interp) *(.dyn*) *(.gnu.hash) *(.got*) }
}
