/* FCW.COM: a flat image that DOS loads at offset 0x100 of one 64 KB segment, with CS, DS,
   ES and SS all the same. Code, messages and data come first; the zero-filled buffers
   follow, outside the file; the stack grows down from the top of the segment. */
OUTPUT_FORMAT(binary)
ENTRY(_start)

/* The program segment prefix that DOS builds below the program: its command tail. */
dos_command_tail = 0x80;

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.dos_entry))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    . = ALIGN(4);
    dos_bss_start = .;
    .bss (NOLOAD) : { *(.bss .bss.*) *(COMMON) . = ALIGN(4); }
    dos_bss_end = .;

    /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.gnu*) }
}

/* Nothing may run before main: there is no code to call constructors. */
ASSERT(SIZEOF(.init_array) == 0, "static constructors are not supported in FCW.COM")
/* Leave at least 4 KB of the segment for the stack. */
ASSERT(dos_bss_end <= 0xF000, "FCW.COM does not fit one segment with room for its stack")
