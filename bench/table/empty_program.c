/* A program that does nothing, linked statically: what starting any
   process costs on this machine without the dynamic loader, beside
   /bin/true, which pays for it. */
int main(void) { return 0; }
