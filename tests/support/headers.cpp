// The program that the tests' precompiled headers are made for; it is never run.
int main() {
    return 0;
}
