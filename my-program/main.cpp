// Your glut-alap, written from this empty file, step by step.
//
// Start with step 1, docs/learn/steps/1-window.md: open the window. When
// you think a step is done, ask its check from the repository's folder:
//   make step N=1
// Every .cpp file in this folder (and below it) is your program.

int main()
{
    return 0;
}
