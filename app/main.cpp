// The program's entry: the class library's start-up runs the application object's InitInstance,
// which returns when the main window's modal loop has ended. The process heap is kept lean for
// the whole run, from before the first thread starts.
#include "platform/kernel/process_heap.h"
#include "platform/user/CWinApp.h"

int main()
{
    platform::kernel::ProcessHeap heap;
    return AfxWinMain();
}
