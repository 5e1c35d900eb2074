// GlutAlap.cpp : This file contains the 'main' function. Program execution begins and ends there.
//

#include "pch.h"
#include <windows.h>
#include <tchar.h>
#include <gl/glut.h>

#pragma comment(lib, "freeglut.lib")
#pragma comment(lib, "opengl32.lib")

// kirajzolas: minden kepkockaban torli a szin- es melysegbuffert, majd buffercsere
void display()
{
	glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

	glutSwapBuffers();
}

int _tmain(int argc, _TCHAR* argv[])
{
	glutInit(&argc, (char**)argv);
	glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
	glutCreateWindow("GLUT Alap");

	glutDisplayFunc(display);

	glutMainLoop();
	return 0;
}
