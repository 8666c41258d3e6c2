#include "probe.h"

#if defined(__i386__)

// cdecl: [ebp+8] function, +12 arguments, +16 count, +20 returnsDouble,
// +24 result, +28 entryAlignment.
asm(R"(
  .intel_syntax noprefix
  .text
  .globl _TarnvexProbeCall
_TarnvexProbeCall:
  push ebp
  mov ebp, esp
  push ebx
  push esi
  push edi
  # The callee's entry stack pointer E: 16-byte aligned plus entryAlignment,
  # well below this frame. ebx = E + 4 + 4 * count is where a __stdcall
  # callee leaves the stack pointer.
  mov eax, esp
  sub eax, 512
  and eax, -16
  add eax, [ebp+28]
  mov ecx, [ebp+16]
  lea ebx, [eax+ecx*4+4]
  # Sentinel words just above the arguments: the caller's, not the callee's.
  mov edi, ebx
  mov ecx, 16
  mov eax, 0xA5A5A5A5
1:
  mov [edi], eax
  add edi, 4
  dec ecx
  jnz 1b
  mov esp, ebx
  mov ecx, [ebp+16]
  mov edx, [ebp+12]
2:
  test ecx, ecx
  jz 3f
  dec ecx
  push dword ptr [edx+ecx*4]
  jmp 2b
3:
  mov esi, 0x5EED0001
  mov edi, 0x5EED0002
  cld
  call dword ptr [ebp+8]
  mov ecx, [ebp+24]
  cmp dword ptr [ebp+20], 0
  je 4f
  fstp qword ptr [ecx]
  jmp 5f
4:
  mov [ecx], eax
  mov dword ptr [ecx+4], 0
5:
  xor eax, eax
  cmp esp, ebx
  je 6f
  or eax, 1
6:
  cmp esi, 0x5EED0001
  jne 7f
  cmp edi, 0x5EED0002
  je 8f
7:
  or eax, 2
8:
  mov ecx, 16
  mov edx, ebx
9:
  cmp dword ptr [edx], 0xA5A5A5A5
  je 10f
  or eax, 8
10:
  add edx, 4
  dec ecx
  jnz 9b
  # x87 tag word: all registers empty once the result is popped.
  lea esp, [ebx-64]
  and esp, -16
  fnstenv [esp]
  mov ecx, [esp+8]
  fldenv [esp]
  cmp cx, 0xFFFF
  je 11f
  or eax, 16
11:
  pushfd
  pop ecx
  test ecx, 0x400
  jz 12f
  or eax, 32
12:
  lea esp, [ebp-12]
  pop edi
  pop esi
  pop ebx
  pop ebp
  ret

  .globl _TarnvexProbeBadCallee
_TarnvexProbeBadCallee:
  xor eax, eax
  ret
  .att_syntax prefix
)");

#elif defined(__x86_64__) && defined(_WIN64)

// Microsoft x64: rcx function, rdx arguments, r8 count, r9 returnsDouble,
// [rbp+48] result; entryAlignment is not read.
asm(R"(
  .intel_syntax noprefix
  .section .rdata,"dr"
  .p2align 4
tarnvex_probe_vectors:
  .quad 0x0606060606060606, 0x6060606060606060
  .quad 0x0707070707070707, 0x7070707070707070
  .quad 0x0808080808080808, 0x8080808080808080
  .quad 0x0909090909090909, 0x9090909090909090
  .quad 0x0A0A0A0A0A0A0A0A, 0xA0A0A0A0A0A0A0A0
  .quad 0x0B0B0B0B0B0B0B0B, 0xB0B0B0B0B0B0B0B0
  .quad 0x0C0C0C0C0C0C0C0C, 0xC0C0C0C0C0C0C0C0
  .quad 0x0D0D0D0D0D0D0D0D, 0xD0D0D0D0D0D0D0D0
  .quad 0x0E0E0E0E0E0E0E0E, 0xE0E0E0E0E0E0E0E0
  .quad 0x0F0F0F0F0F0F0F0F, 0xF0F0F0F0F0F0F0F0
  .text
  .globl TarnvexProbeCall
TarnvexProbeCall:
  push rbp
  mov rbp, rsp
  push rbx
  push rsi
  push rdi
  push r12
  push r13
  push r14
  push r15
  sub rsp, 168
  movdqu [rsp], xmm6
  movdqu [rsp+16], xmm7
  movdqu [rsp+32], xmm8
  movdqu [rsp+48], xmm9
  movdqu [rsp+64], xmm10
  movdqu [rsp+80], xmm11
  movdqu [rsp+96], xmm12
  movdqu [rsp+112], xmm13
  movdqu [rsp+128], xmm14
  movdqu [rsp+144], xmm15
  mov r12, rcx
  mov r13, rdx
  mov r14, r9
  mov r15, [rbp+48]
  # Home area for four register arguments, then arguments five and six.
  sub rsp, 48
  mov rax, [r13+32]
  mov [rsp+32], rax
  mov rax, [r13+40]
  mov [rsp+40], rax
  lea rax, [rip+tarnvex_probe_vectors]
  movdqa xmm6, [rax]
  movdqa xmm7, [rax+16]
  movdqa xmm8, [rax+32]
  movdqa xmm9, [rax+48]
  movdqa xmm10, [rax+64]
  movdqa xmm11, [rax+80]
  movdqa xmm12, [rax+96]
  movdqa xmm13, [rax+112]
  movdqa xmm14, [rax+128]
  movdqa xmm15, [rax+144]
  movabs rbx, 0x5EED00005EED0001
  movabs rsi, 0x5EED00005EED0002
  movabs rdi, 0x5EED00005EED0003
  mov rcx, [r13]
  mov rdx, [r13+8]
  mov r8, [r13+16]
  mov r9, [r13+24]
  cld
  call r12
  test r14, r14
  jz 1f
  movsd [r15], xmm0
  jmp 2f
1:
  mov [r15], rax
2:
  xor eax, eax
  lea r11, [rbp-272]
  cmp rsp, r11
  je 3f
  or eax, 1
3:
  movabs r11, 0x5EED00005EED0001
  cmp rbx, r11
  jne 4f
  movabs r11, 0x5EED00005EED0002
  cmp rsi, r11
  jne 4f
  movabs r11, 0x5EED00005EED0003
  cmp rdi, r11
  je 5f
4:
  or eax, 2
5:
  lea r11, [rip+tarnvex_probe_vectors]
  xor r10d, r10d
  movdqa xmm0, [r11]
  pcmpeqb xmm0, xmm6
  pmovmskb ecx, xmm0
  xor ecx, 0xFFFF
  or r10d, ecx
  movdqa xmm0, [r11+16]
  pcmpeqb xmm0, xmm7
  pmovmskb ecx, xmm0
  xor ecx, 0xFFFF
  or r10d, ecx
  movdqa xmm0, [r11+32]
  pcmpeqb xmm0, xmm8
  pmovmskb ecx, xmm0
  xor ecx, 0xFFFF
  or r10d, ecx
  movdqa xmm0, [r11+48]
  pcmpeqb xmm0, xmm9
  pmovmskb ecx, xmm0
  xor ecx, 0xFFFF
  or r10d, ecx
  movdqa xmm0, [r11+64]
  pcmpeqb xmm0, xmm10
  pmovmskb ecx, xmm0
  xor ecx, 0xFFFF
  or r10d, ecx
  movdqa xmm0, [r11+80]
  pcmpeqb xmm0, xmm11
  pmovmskb ecx, xmm0
  xor ecx, 0xFFFF
  or r10d, ecx
  movdqa xmm0, [r11+96]
  pcmpeqb xmm0, xmm12
  pmovmskb ecx, xmm0
  xor ecx, 0xFFFF
  or r10d, ecx
  movdqa xmm0, [r11+112]
  pcmpeqb xmm0, xmm13
  pmovmskb ecx, xmm0
  xor ecx, 0xFFFF
  or r10d, ecx
  movdqa xmm0, [r11+128]
  pcmpeqb xmm0, xmm14
  pmovmskb ecx, xmm0
  xor ecx, 0xFFFF
  or r10d, ecx
  movdqa xmm0, [r11+144]
  pcmpeqb xmm0, xmm15
  pmovmskb ecx, xmm0
  xor ecx, 0xFFFF
  or r10d, ecx
  test r10d, r10d
  jz 6f
  or eax, 4
6:
  pushfq
  pop rcx
  test ecx, 0x400
  jz 7f
  or eax, 32
7:
  add rsp, 48
  movdqu xmm6, [rsp]
  movdqu xmm7, [rsp+16]
  movdqu xmm8, [rsp+32]
  movdqu xmm9, [rsp+48]
  movdqu xmm10, [rsp+64]
  movdqu xmm11, [rsp+80]
  movdqu xmm12, [rsp+96]
  movdqu xmm13, [rsp+112]
  movdqu xmm14, [rsp+128]
  movdqu xmm15, [rsp+144]
  add rsp, 168
  pop r15
  pop r14
  pop r13
  pop r12
  pop rdi
  pop rsi
  pop rbx
  pop rbp
  ret

  .globl TarnvexProbeBadCallee
TarnvexProbeBadCallee:
  xor esi, esi
  xor eax, eax
  ret
  .att_syntax prefix
)");

#else
#error "The probe is written for 32-bit x86 and 64-bit Windows only."
#endif
